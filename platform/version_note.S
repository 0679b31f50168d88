/* The product version as an ELF note, so it can be read from the file
   without running it (see version_info.cpp). */
        .section .note.velquin.version, "a", @note
        .balign 4
        .long 2f - 1f          /* name size */
        .long 4f - 3f          /* descriptor size */
        .long 1                /* type: product version */
1:      .asciz "Velquin"
2:      .balign 4
3:      .asciz VELQUIN_PRODUCT_VERSION
4:      .balign 4
        .section .note.GNU-stack, "", @progbits
