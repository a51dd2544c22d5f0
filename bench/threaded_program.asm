; A CPU-bound 6809 program for the flat-memory benchmark in another shape: a
; direct-threaded inner interpreter, as Forth systems run. X is the
; interpreter's pointer into the thread and NEXT is JMP [,X++]; U is the data
; stack (PSHU, PULU, ,U and n,U operands), S the return stack of the colon
; words and loops. Every round runs a sum of the data bytes, a Fibonacci
; loop, a sum of squares through a colon word, a buffer fill, a hash of the
; buffer through nested colon words and a counted loop on a variable. The
; benchmark fills `data` and checks the results.

data     EQU $4000      ; 256 input bytes, written by the benchmark
buffer   EQU $4800      ; 256 bytes: i XOR 2 i
dstack   EQU $7000      ; data stack, growing down
rstack   EQU $8000      ; return stack, growing down

rounds   EQU $3000      ; completed rounds, modulo 256
sum      EQU $3010      ; sum of the data bytes, modulo $10000
fib      EQU $3012      ; Fibonacci number 24
squares  EQU $3014      ; sum of i * i for i = 0 to 99, modulo $10000
hash     EQU $3016      ; h = 5 h XOR byte over the buffer, from 0
count    EQU $3018      ; the counted loop's variable

NEXT     MACRO
         JMP [,X++]
         ENDM

         ORG $1000
         SETDP $30
start    LDS #rstack
         LDA #$30
         TFR A,DP
main     LDU #dstack
         LDX #program
         NEXT

; The thread of one round.
program  FDB lit,0,lit,256,lit,0,xdo
.sum     FDB index,lit,data,plus,cfetch,plus,xloop,.sum
         FDB lit,sum,store
         FDB lit,0,lit,1,lit,24,lit,0,xdo
.fib     FDB swap,over,plus,xloop,.fib
         FDB drop,lit,fib,store
         FDB lit,0,lit,100,lit,0,xdo
.square  FDB index,square,plus,xloop,.square
         FDB lit,squares,store
         FDB lit,256,lit,0,xdo
.fill    FDB index,dup,twostar,xor,lit,buffer,index,plus,cstore,xloop,.fill
         FDB lit,0,lit,256,lit,0,xdo
.hash    FDB index,lit,buffer,plus,cfetch,mix,xloop,.hash
         FDB lit,hash,store
         FDB lit,0,lit,count,store,lit,1000
.count   FDB lit,count,fetch,oneplus,lit,count,store
         FDB lit,1,minus,dup,zbranch,.counted,branch,.count
.counted FDB drop,bye

; Colon words: JSR enter, then their thread.
square   JSR enter      ; ( n -- n * n ), n below 256
         FDB dup,mul8,exit
times5   JSR enter      ; ( n -- 5 n )
         FDB dup,twostar,twostar,plus,exit
mix      JSR enter      ; ( h c -- 5 h XOR c )
         FDB swap,times5,xor,exit

; The primitives.
enter    LDD ,S         ; the thread after the JSR
         STX ,S         ; the caller's pointer on the return stack
         TFR D,X
         NEXT
exit     PULS X
         NEXT
lit      LDD ,X++
         PSHU D
         NEXT
dup      LDD ,U
         PSHU D
         NEXT
drop     LEAU 2,U
         NEXT
swap     LDD ,U
         LDY 2,U
         STD 2,U
         STY ,U
         NEXT
over     LDD 2,U
         PSHU D
         NEXT
plus     PULU D
         ADDD ,U
         STD ,U
         NEXT
minus    LDD 2,U
         SUBD ,U++
         STD ,U
         NEXT
xor      PULU D
         EORA ,U
         EORB 1,U
         STD ,U
         NEXT
twostar  ASL 1,U
         ROL ,U
         NEXT
oneplus  LDD ,U
         ADDD #1
         STD ,U
         NEXT
mul8     LDA 1,U        ; ( n1 n2 -- low byte of n1 times low byte of n2 )
         LDB 3,U
         MUL
         LEAU 2,U
         STD ,U
         NEXT
fetch    LDD [,U]
         STD ,U
         NEXT
store    PULU Y         ; ( value address -- )
         PULU D
         STD ,Y
         NEXT
cfetch   LDB [,U]
         CLRA
         STD ,U
         NEXT
cstore   PULU Y
         PULU D
         STB ,Y
         NEXT
branch   LDX ,X
         NEXT
zbranch  LDD ,U++
         BEQ branch
         LEAX 2,X
         NEXT
xdo      PULU D,Y       ; ( limit start -- ), the index and limit to the return stack
         PSHS D,Y
         NEXT
xloop    LDD ,S         ; the index up by one: back while below the limit
         ADDD #1
         STD ,S
         CMPD 2,S
         BGE .done
         LDX ,X
         NEXT
.done    LEAS 4,S
         LEAX 2,X
         NEXT
index    LDD ,S
         PSHU D
         NEXT
bye      INC <rounds
         JMP main
