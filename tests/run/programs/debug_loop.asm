; A loop that calls a subroutine storing A, an interrupt handler that
; counts frames, and an undefined opcode that nothing reaches unless a test
; jumps there: the debugger tests' program, as a 16 KiB system ROM.
counter EQU  $2010
ticks   EQU  $2011
        ORG  $F000
start   LDS  #$9000
        CLR  ticks
        ANDCC #$EF
        CLRA
loop    BSR  bump
        INCA
        CMPA #$40
        BNE  loop
        CLRA
        BRA  loop
bump    STA  counter
        RTS
irq     INC  ticks
        RTI
undef   FCB  $02
        BRA  undef
        ORG  $FFF8
        FDB  irq
        ORG  $FFFE
        FDB  start
