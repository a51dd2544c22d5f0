        NAM     HEXDUMP
        TTL     Print memory as hex, Motorola layout throughout
        OPT     L
*****************************************************************
* A source as 6809 programmers write it: blanks end the operand,
* comments need no ';', column 1 holds only labels, local labels
* are numbers, and macros and conditionals shape the code.
*****************************************************************
OUTCH   EQU     $E800           character output routine
BUFFER  EQU     $2200
LINES   SET     2
LINES   SET     LINES*2         four lines of 8 bytes
VERBOSE EQU     1

* PUTC c: print one character
PUTC    MACRO
        LDA     #\1
        JSR     OUTCH
        ENDM

* SAVE r1,r2...: keep registers, as many as given (up to 3)
SAVE    MACRO
        IFEQ    \0-1
        PSHS    \1
        ELSE
        IFEQ    \0-2
        PSHS    \1,\2
        ELSE
        PSHS    \1,\2,\3
        ENDC
        ENDC
        ENDM

        ORG     $4000
START   LDX     #BUFFER         from the buffer
        LDB     #LINES          so many lines
1       PSHS    B
        LDB     #8              bytes per line
2       LDA     ,X+
        BSR     HEX2            two digits
        PUTC    '  a blank: the constant holds it
        DECB
        BNE     2b              next byte
        PUTC    $0D
        PULS    B
        DECB
        BNE     1b              next line
        IFNE    VERBOSE
        LDX     #DONE
        BSR     PRINT
        ENDC
        RTS

* HEX2: A as two hex digits
HEX2    SAVE    A,B
        LSRA
        LSRA
        LSRA
        LSRA
        BSR     1f
        PULS    A,B
        ANDA    #%00001111
1       ADDA    #'0
        CMPA    #'9
        BLS     2f              a decimal digit
        ADDA    #'A-'9-1
2       JMP     OUTCH

* PRINT: the string at X, ended by a byte with bit 7 set
PRINT   SAVE    A
1       LDA     ,X+
        PSHS    A
        ANDA    #$7F
        JSR     OUTCH
        PULS    A
        TSTA
        BPL     1b
        PULS    A,PC

DONE    FCS     /DONE/
TST     FCB     @17,17q,0FFh,1010b,'AB'!>8   a column-1 label spelled like TST
        FDB     'OK',$12!.$F0!+3
        ZMB     2
        ALIGN   8,$EA
TABLE   FQB     START,HEX2
        RMD     2
        FCN     "end"
        PAGE
        END     START
