/*
 * Gives the editor's subcommands their common steps: sorting the command line, choosing a code
 * page, and taking one file through a conversion to its target. parse_args yields the ParsedArgs
 * that code_page_option looks into, and convert_file calls parse_args itself before it reads the
 * source. Output goes through write_output, after the conversion has succeeded, so a failed
 * conversion leaves the target alone. Nothing is kept between calls.
 */
#include "kit/commands/editor_commands.h"

#include <cstdio>
#include <filesystem>

namespace kit {

void write_output(const std::string& target, const Bytes& bytes) {
    if (target == "-") {
        // The flush is checked too, because stdout is buffered: a full disk or a closed pipe may
        // show only then, after fwrite has reported every byte taken.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw KitError("cannot write to standard output");
        return;
    }
    std::error_code ec;
    auto link = std::filesystem::symlink_status(target, ec);
    // symlink_status looks at the link itself, so a link is refused even when it leads to a plain
    // file. A missing target, or one whose status cannot be read, goes on to write_file_atomic.
    if (!ec && std::filesystem::exists(link) && !std::filesystem::is_regular_file(link))
        throw KitError(target + ": exists and is not a plain file; give another name, or - for standard output");
    write_file_atomic(target, bytes);
}

ParsedArgs parse_args(const Args& args, const std::set<std::string>& with_value, const std::set<std::string>& flags) {
    ParsedArgs p;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" has one character and so counts as a file argument. Anything longer with a
        // leading dash is an option, "--" included, so a file named -x has to be given as ./-x.
        if (a.size() < 2 || a[0] != '-') {
            p.positional.push_back(a);
            continue;
        }
        std::string name = a, value;
        size_t eq = a.find('=');
        bool inline_value = eq != std::string::npos;
        if (inline_value) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        // "--code-page=852" splits into the name "--code-page" and the value "852". A flag with a
        // value, such as "--back=1", matches neither branch and is refused as unknown.
        if (flags.count(name) && !inline_value) {
            p.flags.insert(name);
        } else if (with_value.count(name)) {
            if (!inline_value) {
                // Steps the loop past the value, which is taken whole even when it begins with a
                // dash.
                if (++i == args.size()) throw UsageError(name + " needs a value");
                value = args[i];
            }
            // A repeated option overwrites the earlier value, so the last one counts.
            p.values[name] = value;
        } else {
            throw UsageError("unknown option " + a);
        }
    }
    return p;
}

CodePage code_page_option(const ParsedArgs& args) {
    auto it = args.values.find("--code-page");
    if (it == args.values.end()) return CodePage::cp852;
    if (auto page = parse_code_page(it->second)) return *page;
    throw UsageError("--code-page takes 852 or mazovia, not " + quoted_text(it->second));
}

Converted convert_file(const Args& args, const std::function<Bytes(const Bytes&)>& forth,
                       const std::function<Bytes(const Bytes&)>& back) {
    ParsedArgs p = parse_args(args, {}, {"--back"});
    if (p.positional.size() != 2) throw UsageError("needs a SOURCE and a TARGET");
    const std::string& source = p.positional[0];
    Converted c;
    c.target = p.positional[1];
    c.back = p.flags.count("--back") != 0;
    const Bytes in = read_file(source, text_source_limit);
    try {
        c.bytes = c.back ? back(in) : forth(in);
    } catch (const KitError& e) {
        throw KitError(source + ": " + e.what());
    }
    write_output(c.target, c.bytes);
    return c;
}

}  // namespace kit
