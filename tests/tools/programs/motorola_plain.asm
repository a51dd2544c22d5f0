; The same program as motorola_layout.asm, written with none of the
; Motorola conventions: explicit ';' comments, named labels, plain
; numbers, no macros and no conditionals. Both must give the same bytes.
OUTCH   EQU $E800
BUFFER  EQU $2200
        ORG $4000
START   LDX #BUFFER
        LDB #4
line    PSHS B
        LDB #8
byte    LDA ,X+
        BSR HEX2
        LDA #$20
        JSR OUTCH
        DECB
        BNE byte
        LDA #$0D
        JSR OUTCH
        PULS B
        DECB
        BNE line
        LDX #DONE
        BSR PRINT
        RTS
HEX2    PSHS A,B
        LSRA
        LSRA
        LSRA
        LSRA
        BSR digit
        PULS A,B
        ANDA #$0F
digit   ADDA #$30
        CMPA #$39
        BLS out
        ADDA #7
out     JMP OUTCH
PRINT   PSHS A
char    LDA ,X+
        PSHS A
        ANDA #$7F
        JSR OUTCH
        PULS A
        TSTA
        BPL char
        PULS A,PC
DONE    FCB $44,$4F,$4E,$C5
        FCB 15,15,255,10,$41
        FDB $4F4B,$13
        FCB 0,0
        FCB $EA,$EA,$EA
        FDB 0,START,0,HEX2
        RMB 4
        FCB $65,$6E,$64,0
