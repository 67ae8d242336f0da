/*
 * The fixed records of the page level that cross the engine's boundary: the
 * line style of FinalizeConvert and the matrix of ResetGDI.
 */
#ifndef KORVI_PAGE_RECORDS_H
#define KORVI_PAGE_RECORDS_H

#include <stdint.h>

/* Line join, cap, miter limit, width and dash pattern for FinalizeConvert. */
typedef struct LineStyle {
    int32_t join;       /* 0 miter, 1 round, 2 bevel */
    int32_t cap;        /* 0 butt, 1 round, 2 projecting square */
    double miterLimit;  /* written only for miter joins */
    double width;
    int32_t dashCount;  /* 0 for a solid line */
    const double* dashes;
    double dashPhase;
} LineStyle;

/* Six numbers a b c d e f of a "cm" operator. */
typedef struct PdfMatrix {
    double a, b, c, d, e, f;
} PdfMatrix;

#endif /* KORVI_PAGE_RECORDS_H */
