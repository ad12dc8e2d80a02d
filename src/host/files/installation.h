// The installation's own data folder, PREFIX/share/vorx, where the sample magazine is installed,
// and its folder of modules, PREFIX/lib/vorx (the package's /usr/lib/<triplet>/vorx), where the
// window module is: found from where the running program stands (PREFIX/bin/vorx, /usr/bin/vorx in the
// Debian package), so that a copy installed under any prefix, a scratch root's included, knows its
// own. Nothing in it is ever written by the reader, also when it runs as root.
#pragma once

#include <string>

namespace host {

// Where the data folder of the installation that `program` (a path to the running program)
// belongs to stands, whether or not it is there.
std::string data_folder_beside(const std::string& program);

// That folder as it resolves; "" when there is none (a program in its build folder).
std::string installation_data_folder(const std::string& program);

// Where the modules of the installation that `program` belongs to stand, whether or not they
// are there.
std::string module_folder_beside(const std::string& program);

// The running program's path (/proc/self/exe), or "".
std::string running_program();

// Whether `path` is `folder` or lies inside it, both as they resolve (links followed).
bool lies_in(const std::string& path, const std::string& folder);

}  // namespace host
