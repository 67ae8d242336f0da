/*
 * Windows smoke program for korvipdc.dll: calls MergePDF as the user-interface
 * driver does, with UTF-16 paths from the command line, for each triple of
 * arguments (one process, since starting one under Wine is slow).
 *
 *   merge_smoke NEW.pdf EXISTING.pdf INSERT [NEW.pdf EXISTING.pdf INSERT]...
 *
 * Prints MergePDF's result for each triple on its own line; exit status 2
 * for bad usage, else 0.
 */
#include "merge/korvipdc.h"

#include <windows.h>
#include <shellapi.h>

#include <stdio.h>

int main(void) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4 || (argc - 1) % 3 != 0) {
        fprintf(stderr, "usage: merge_smoke NEW.pdf EXISTING.pdf INSERT...\n");
        return 2;
    }
    for (int i = 1; i + 2 < argc; i += 3) printf("%d\n", (int)MergePDF(argv[i], argv[i + 1], argv[i + 2][0] == L'1'));
    LocalFree(argv);
    return 0;
}
