* Assembled at build time by veska_assemble into a 4 KiB image at $F000;
* cmake_function_test.cpp reads the image, listing and symbols back.
        INCLUDE "build_check_defs.asm"
        ORG $F000
reset   LDS #STACK_TOP      ; 10 CE 20 00
        LDX #SCREEN         ; 8E 00 00
        LDA #PATTERN        ; 86 55
loop    STA ,X+             ; A7 80
        CMPX #SCREEN+8      ; 8C 00 08
        BNE loop            ; 26 F9
        BRA *               ; 20 FE
        ORG $FFFE
        FDB reset           ; F0 00
