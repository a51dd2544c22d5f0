* Copies its text to $4100 and returns to the ROM's prompt: a program for
* the web page's cassette test, LOADed from a K7 and RUN at $4000.
        ORG     $4000
START   LDX     #TEXT
        LDU     #$4100
1       LDA     ,X+        next character
        STA     ,U+
        BNE     1b         up to the zero
        RTS                back to the prompt
TEXT    FCN     /VESKA WEB/
        END     START
