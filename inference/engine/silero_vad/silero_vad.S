/* The Silero voice-activity model (silero-vad-16k.bin, written by tools/silero-vad/convert.py),
   linked in as it is; the assembler finds the file through the include path CMake gives it. */
#if defined(_WIN32)
    .section .rdata,"dr"
#else
    .section .rodata
#endif
    .balign 16
    .globl orvanta_silero_vad_model
    .globl orvanta_silero_vad_model_end
orvanta_silero_vad_model:
    .incbin "silero-vad-16k.bin"
orvanta_silero_vad_model_end:

#if defined(__ELF__)
    .section .note.GNU-stack,"",%progbits
#endif
