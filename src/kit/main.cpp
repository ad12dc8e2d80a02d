// Placeholder entry until the kit lands.
#include <cstdio>
int main() { std::puts("vorxkit: the editor's kit (subcommands to come)"); return 0; }
