// fontconfig keeps blocks of its parsed configuration that it never frees;
// LeakSanitizer (host-asan, fuzz) would report them at the exit of every
// program that looks fonts up, and says nothing about them here, so the
// programs' own output stays clean. Weak, so that each file that looks fonts
// up may carry them and a program links one.
#pragma once

extern "C" __attribute__((weak, used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" __attribute__((weak, used, visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
