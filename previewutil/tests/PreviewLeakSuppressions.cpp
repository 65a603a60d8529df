// fontconfig keeps what it allocated while parsing its configuration for the life of the process; the leak
// checker of the sanitized builds is told about that library alone (as in the program).
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
