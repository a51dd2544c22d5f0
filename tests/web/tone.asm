* A cartridge that toggles the speaker (bit 0 of system port B) for ever:
* a square wave for the web page's sound test.
        ORG     $B000
START   LDA     $A7C1
        EORA    #$01
        STA     $A7C1
        LDB     #20
1       DECB               a short wait
        BNE     1b
        BRA     START
        END     START
