// DejaVu Sans, the default dialog font, built into the Windows programs so
// that dialogs have their look without any file beside the program. The
// build names the font file (ZEPHLUME_BUNDLED_FONT_FILE, a string); its bytes become
// zl_bundled_font .. zl_bundled_font_end in read-only data.
#ifndef ZEPHLUME_BUNDLED_FONT_FILE
#error "the build names the bundled font file"
#endif

// clang-format off
asm(".section .rdata,\"dr\"\n"
    ".balign 16\n"
    ".globl zl_bundled_font\n"
    "zl_bundled_font:\n"
    ".incbin \"" ZEPHLUME_BUNDLED_FONT_FILE "\"\n"
    ".globl zl_bundled_font_end\n"
    "zl_bundled_font_end:\n"
    ".byte 0\n"
    ".text\n");
// clang-format on
