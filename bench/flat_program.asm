; A CPU-bound 6809 program for the flat-memory benchmark: every round runs a
; sieve of Eratosthenes, a bitwise CRC-16, 16-bit arithmetic, block copies
; and an insertion sort, called with JSR and BSR, with PSHS and PULS around
; the inner loops. The benchmark fills `data` and checks the results.

flags    EQU $2000      ; 256 sieve flags, 1 for a composite
data     EQU $4000      ; 256 input bytes, written by the benchmark
copybuf  EQU $4200      ; word copy of data
sortbuf  EQU $4400      ; byte copy of the first 64 data bytes, then sorted
table    EQU $5000      ; i * i + running sum - $0101, for i = 1 to 100

rounds   EQU $3000      ; completed rounds, modulo 256
primes   EQU $3001      ; primes below 256
crcval   EQU $3002      ; CRC-16 (polynomial $1021, start $FFFF) of data
acc      EQU $3004      ; sum of i * i for i = 1 to 100, modulo $10000

         ORG $1000
         SETDP $30
start    LDS #$8000
         LDA #$30
         TFR A,DP
main     JSR sieve
         BSR crc
         BSR arith
         JSR copy
         JSR sort
         INC <rounds
         BRA main

crc      LDX #data
         LDD #$FFFF
.byte    EORA ,X+
         LDY #8
.bit     ASLB
         ROLA
         BCC .nopoly
         EORA #$10
         EORB #$21
.nopoly  LEAY -1,Y
         BNE .bit
         CMPX #data+$100
         BNE .byte
         STD <crcval
         RTS

arith    LDU #table
         CLR <acc
         CLR <acc+1
         LDB #1
.loop    PSHS B
         TFR B,A
         MUL
         ADDD <acc
         STD <acc
         SUBD #$0101
         STD ,U++
         PULS B
         INCB
         CMPB #100
         BLS .loop
         RTS

sieve    LDX #flags
         CLRA
.clear   CLR ,X+
         DECA
         BNE .clear
         LDB #2
.cand    LDX #flags
         TST B,X
         BNE .next
         PSHS B
         TFR B,A
         MUL
         CMPD #$0100
         BHS .done
         LEAX D,X
.mark    LDA #1
         STA ,X
         LDB ,S
         ABX
         CMPX #flags+$100
         BLO .mark
         PULS B
.next    INCB
         BNE .cand
         BRA .count
.done    PULS B
.count   LDX #flags+2
         CLRB
.test    TST ,X+
         BNE .skip
         INCB
.skip    CMPX #flags+$100
         BNE .test
         STB <primes
         RTS

copy     LDX #data
         LDY #copybuf
.word    LDD ,X++
         STD ,Y++
         CMPX #data+$100
         BNE .word
         LDX #data
         LDU #sortbuf
         LDB #64
.byte    LDA ,X+
         STA ,U+
         DECB
         BNE .byte
         RTS

sort     PSHS X,Y
         LDX #sortbuf+1
.outer   LDA ,X
         LEAY ,X
.inner   CMPY #sortbuf
         BEQ .place
         CMPA -1,Y
         BHS .place
         LDB -1,Y
         STB ,Y
         LEAY -1,Y
         BRA .inner
.place   STA ,Y
         LEAX 1,X
         CMPX #sortbuf+64
         BNE .outer
         PULS X,Y,PC
