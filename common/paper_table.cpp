/*
 * Holds the fixed list of paper sizes and looks rows up by scanning from the top until the row
 * with the empty name.
 */
#include "common/paper_table.h"

namespace velmocommon {

// Listings follow this order, which is not the order of the ids, so rows are found by searching
// and not by index. The row with the empty name must stay last, because the three loops below stop
// only there.
const PaperSize PaperTable[] = {
    {1, "Letter", 2159, 2794},
    {5, "Legal", 2159, 3556},
    {9, "A4", 2100, 2970},
    {24, "Csheet", 4318, 5588},
    {25, "Dsheet", 5588, 8636},
    {26, "Esheet", 8636, 11176},
    {2, "LetterSmall", 2159, 2794},
    {3, "Tabloid", 2794, 4318},
    {4, "Ledger", 4318, 2794},
    {6, "Statement", 1397, 2159},
    {7, "Executive", 1842, 2667},
    {8, "A3", 2970, 4200},
    {10, "A4Small", 2100, 2970},
    {11, "A5", 1480, 2100},
    {12, "B4", 2500, 3540},
    {13, "B5", 1820, 2570},
    {14, "Folio", 2159, 3302},
    {15, "Quarto", 2150, 2750},
    {16, "10X14", 2540, 3556},
    {17, "11X17", 2794, 4318},
    {18, "Note", 2159, 2794},
    {19, "Env9", 984, 2254},
    {20, "Env10", 1048, 2413},
    {21, "Env11", 1143, 2635},
    {22, "Env12", 1207, 2794},
    {23, "Env14", 1270, 2921},
    {27, "EnvDL", 1100, 2200},
    {28, "EnvC5", 1620, 2290},
    {29, "EnvC3", 3240, 4580},
    {30, "EnvC4", 2290, 3240},
    {31, "EnvC6", 1140, 1620},
    {32, "EnvC65", 1140, 2290},
    {33, "EnvB4", 2500, 3530},
    {34, "EnvB5", 1760, 2500},
    {35, "EnvB6", 1760, 1250},
    {36, "EnvItaly", 1100, 2300},
    {37, "EnvMonarch", 984, 1905},
    {38, "EnvPersonal", 921, 1651},
    {39, "FanfoldUS", 3778, 2794},
    {40, "FanfoldSTDGerman", 2159, 3048},
    {41, "FanfoldLGLGerman", 2159, 3302},
    {0, "User Define", 2100, 2970},
    {0, "", 0, 0},
};

std::uint32_t paperCount() {
    std::uint32_t n = 0;
    while (PaperTable[n].name[0] != '\0') ++n;
    return n;
}

// Id 0 finds the "User Define" row, not the end row, so a caller that does not want it has to test
// for 0 first.
const PaperSize* findPaperById(int id) {
    for (const PaperSize* p = PaperTable; p->name[0] != '\0'; ++p)
        if (p->id == id) return p;
    return nullptr;
}

// The match is exact and case-sensitive: "A4" is found, "a4" is not. An empty name gives null,
// because the loop stops before comparing the end row.
const PaperSize* findPaperByName(std::string_view name) {
    for (const PaperSize* p = PaperTable; p->name[0] != '\0'; ++p)
        if (name == p->name) return p;
    return nullptr;
}

}  // namespace velmocommon
