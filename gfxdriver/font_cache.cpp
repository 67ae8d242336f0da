/*
 * Deletes a list of entries and leaves the caller's head null.
 */
#include "gfxdriver/font_cache.h"

void freeFontCache(FontCache*& head) {
    while (head) {
        FontCache* next = head->next;
        delete head;
        head = next;
    }
}
