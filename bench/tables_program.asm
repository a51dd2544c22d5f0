; A CPU-bound 6809 program for the flat-memory benchmark in a third shape:
; table and string work and 16-bit compare-and-branch loops with long
; branches. Every round builds a sorted table of words and looks up a key
; for each data byte by binary search (CMPD, LBGT, LBHI, LDD D,X), builds
; a translation table of rotated bytes and translates the data through it,
; sums the result a word at a time (ADDD ,X++, CMPX), measures runs of bytes
; at or above $20 (LEAY n,Y, CMPY), steps a 32-bit shift register in the
; direct page (LSR, ROR, EORA), walks a block in 300-byte strides (LEAX with
; a 16-bit offset, CMPU) and hashes the data 16 bits at a time (ASLB, ROLA,
; EORB). The benchmark fills `data` and checks the results.

data     EQU $4000      ; 256 input bytes, written by the benchmark
words    EQU $4400      ; 128 words 7 i + 3, sorted
xlat     EQU $4600      ; 256 bytes: each index rotated left by 3 bits
dest     EQU $4800      ; data translated through xlat
block    EQU $5000      ; 20 words 300 bytes apart, each counted up once a round

rounds   EQU $3000      ; completed rounds, modulo 256
found    EQU $3010      ; data bytes b for which 4 b is in words
sum      EQU $3012      ; sum of dest as big-endian words, modulo $10000
runs     EQU $3014      ; sum over the 16 rows of 16 data bytes of each row's
                        ; leading bytes at or above $20
shift    EQU $3016      ; 32-bit shift register, 4 bytes, high byte first
hash     EQU $301A      ; h = (h << 5) + h XOR byte over the data, from $1505
key      EQU $3020      ; the binary search's scratch words
lo       EQU $3022
hi       EQU $3024
mid      EQU $3026

         ORG $1000
         SETDP $30
start    LDS #$8000
         LDA #$30
         TFR A,DP
main     JSR build
         JSR search
         LBSR translate
         BSR words16
         LBSR scan
         LBSR lfsr
         LBSR stride
         LBSR hash16
         INC <rounds
         LBRA main

words16  LDX #dest
         LDD #0
.add     ADDD ,X++
         CMPX #dest+256
         BNE .add
         STD <sum
         RTS

build    LDX #words
         LDD #3
.word    STD ,X++
         ADDD #7
         CMPX #words+256
         LBNE .word
         RTS

; For each data byte b, a binary search of words for 4 b, on even byte
; offsets lo and hi.
search   LDU #data
         LDD #0
         STD <found
.key     LDB ,U+
         CLRA
         ASLB
         ROLA
         ASLB
         ROLA
         STD <key
         LDD #0
         STD <lo
         LDD #254
         STD <hi
.probe   LDD <lo
         CMPD <hi
         LBGT .miss
         ADDD <hi
         LSRA
         RORB
         ANDB #$FE
         STD <mid
         LDX #words
         LDD D,X
         CMPD <key
         LBEQ .hit
         LBHI .lower
         LDD <mid
         ADDD #2
         STD <lo
         LBRA .probe
.lower   LDD <mid
         SUBD #2
         STD <hi
         LBRA .probe
.hit     LDD <found
         ADDD #1
         STD <found
.miss    CMPU #data+256
         LBNE .key
         RTS

translate LDX #xlat
         CLRB
.entry   TFR B,A
         LSLA
         ADCA #0
         LSLA
         ADCA #0
         LSLA
         ADCA #0
         STA ,X+
         INCB
         BNE .entry
         LDX #data
         LDY #dest
         LDU #xlat
.byte    LDB ,X+
         CLRA
         LDA D,U
         STA ,Y+
         CMPY #dest+256
         BNE .byte
         RTS

; Row by row: the number of leading bytes at or above $20, at most 16.
scan     LDY #data
         LDD #0
         STD <runs
.row     LEAX ,Y
         CLRB
.char    LDA ,X+
         CMPA #$20
         BLO .end
         INCB
         CMPB #16
         BNE .char
.end     CLRA
         ADDD <runs
         STD <runs
         LEAY 16,Y
         CMPY #data+256
         LBLO .row
         RTS

; 256 steps of a 32-bit Galois shift register, taps $A3000000.
lfsr     LDA #$12
         STA <shift
         LDD #$3456
         STD <shift+1
         LDA #$78
         STA <shift+3
         LDB #0
.step    LSR <shift
         ROR <shift+1
         ROR <shift+2
         ROR <shift+3
         BCC .next
         LDA <shift
         EORA #$A3
         STA <shift
.next    DECB
         LBNE .step
         RTS

stride   LDX #block
         LDU #0
.cell    LDD ,X
         ADDD #1
         STD ,X
         LEAX 300,X
         LEAU 1,U
         CMPU #20
         LBCS .cell
         RTS

hash16   LDX #data
         LDD #$1505
.byte    PSHS D
         ASLB
         ROLA
         ASLB
         ROLA
         ASLB
         ROLA
         ASLB
         ROLA
         ASLB
         ROLA
         ADDD ,S++
         EORB ,X+
         CMPX #data+256
         LBNE .byte
         STD <hash
         RTS
