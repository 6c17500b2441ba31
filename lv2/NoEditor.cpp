// Built without the editor: the module offers LV2 hosts no editor of its own.
#include <lv2/ui/ui.h>

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t) { return nullptr; }
