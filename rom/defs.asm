* MO5 addresses, the free ROM's constants and its RAM layout.

* ---------------------------------------------------------------- hardware
PORT_A          EQU $A7C0   ; bit 0: 1 pixel plane, 0 colour plane; bits 1-4 border;
*                             bit 7 reads 1 while a cassette unit is connected
PORT_B          EQU $A7C1   ; write: bits 1-6 key to probe, bit 0 speaker level;
*                             read: bit 7 is 0 while the probed key is held
BANK_REGISTER   EQU $A7CB   ; 0: the window $B000-$EFFF shows the ROM/cartridge
JOYSTICK_DIRS   EQU $A7CC   ; a held direction reads 0: bits 0-3 up, down, left,
*                             right of joystick 1, bits 4-7 the same of joystick 2
JOYSTICK_FIRE   EQU $A7CD   ; bit 6 joystick 1 fire, bit 7 joystick 2 fire, 0 pressed
CARTRIDGE_START EQU $B000

* ROM routines that the emulator replaces by hooks at every hard reset.
TAPE_READ_BIT   EQU $F168   ; A = $FF/$00, the bit shifted into TAPE_BYTE
TAPE_READ_BYTE  EQU $F181   ; A = TAPE_BYTE = next byte; no cassette: unchanged
TAPE_WRITE_BYTE EQU $F1AF   ; writes A; TAPE_BYTE = 0 once it is written
PEN_BUTTON      EQU $F531   ; C set while the pen is pressed
PEN_POSITION    EQU $F548   ; x, y words stored at 6,S and 8,S of its own S
TAPE_BYTE       EQU $2045   ; the cassette routines' byte

* ---------------------------------------------------------------- screen
SCREEN_COLUMNS  EQU 40
SCREEN_ROWS     EQU 25
ROW_BYTES       EQU 320     ; a text row: 8 pixel rows of 40 bytes
SCREEN_BYTES    EQU 8000
BORDER_COLOUR   EQU 4       ; blue
PORT_A_PIXELS   EQU BORDER_COLOUR<<1|1
PORT_A_COLOURS  EQU BORDER_COLOUR<<1

* Colour bytes, foreground << 4 | background.
COLOUR_TEXT     EQU $74     ; white on blue
COLOUR_TITLE    EQU $0E     ; black on light cyan
COLOUR_NOTE     EQU $B4     ; light yellow on blue

* Control bytes in the ROM's strings.
CH_NEWLINE      EQU $0D
CH_COLOUR       EQU $01     ; followed by a colour byte for the text after it
CH_PLAIN        EQU $02     ; back to the current text colour

* ---------------------------------------------------------------- keyboard
* Codes that the key table gives besides printable ASCII.
KEY_ENTER       EQU $0D
KEY_DELETE      EQU $08     ; "eff"
KEY_INSERT      EQU $09     ; "ins"
KEY_HOME        EQU $0B     ; "ho"
KEY_CLEAR       EQU $0C     ; "Raz"
KEY_STOP        EQU $03
KEY_ACCENT      EQU $04     ; "ac"
KEY_LEFT        EQU $1C
KEY_RIGHT       EQU $1D
KEY_UP          EQU $1E
KEY_DOWN        EQU $1F

KEY_COUNT       EQU 58      ; MO5 keys 0-57
SHIFT_KEY       EQU 56      ; "Shift"
BASIC_KEY       EQU 57      ; "Basic", a second shift key here
SCANNED_KEYS    EQU 56      ; keys 0-55 make characters; 56 and 57 are the shifts

DEBOUNCED       EQU $80     ; key_state bit 7: the key was down at the last scan
REPEAT_DELAY    EQU 25      ; frames a key is held before it repeats
REPEAT_PERIOD   EQU 5       ; frames between repeats
BLINK_FRAMES    EQU 16      ; frames between cursor blinks
CLICK_EDGES     EQU 24      ; speaker changes in one key click (even: ends low)
CLICK_DELAY     EQU 40      ; 2 instructions a count between changes

KEY_BUFFER_SIZE EQU 16      ; a power of two
LINE_MAX        EQU 37      ; typed characters after the 2-character prompt

* ---------------------------------------------------------------- cassette
* A file: LEADER_LENGTH leader bytes, the two sync bytes, a header block,
* data blocks of up to BLOCK_MAX bytes, and an end block. Every block starts
* with its type byte and ends with a checksum byte that makes the sum of all
* the block's bytes 0 modulo 256.
LEADER_BYTE     EQU $AA
LEADER_LENGTH   EQU 32
SYNC_1          EQU $56     ; 'V'
SYNC_2          EQU $4B     ; 'K'
BLOCK_HEADER    EQU 'H'     ; 'H' start(2) length(2) checksum
BLOCK_DATA      EQU 'D'     ; 'D' count(1) bytes(count) checksum
BLOCK_END       EQU 'E'     ; 'E' checksum
BLOCK_MAX       EQU 128

* ---------------------------------------------------------------- RAM
* $2000-$20FF the ROM's variables (direct page $20), $2100-$21FF its stack;
* programs and data from $2200 to $9FFF are left alone.
ROM_RAM         EQU $2000
ROM_RAM_END     EQU $2200   ; first byte after the ROM's RAM
STACK_TOP       EQU $2200
DIRECT_PAGE     EQU $20

                ORG $2000
irq_hook        RMB 2       ; where the frame interrupt goes
swi_hook        RMB 2       ; where SWI goes
frames          RMB 2       ; frame interrupts since the start
cursor_column   RMB 1
cursor_row      RMB 1
text_colour     RMB 1       ; colour byte of the characters drawn
saved_colour    RMB 1       ; text_colour while a string changes it
cursor_enabled  RMB 1       ; non-zero: the interrupt blinks the cursor
cursor_visible  RMB 1       ; non-zero: the cursor cell is shown inverted
blink_timer     RMB 1
key_head        RMB 1       ; next code to take from key_buffer
key_tail        RMB 1       ; next free place in key_buffer
shift_held      RMB 1
repeat_key      RMB 1       ; the key that auto-repeats, the last one pressed
stop_flag       RMB 1       ; set when Stop is pressed
click_due       RMB 1
line_length     RMB 1
seen_frame      RMB 1       ; low byte of frames at the last wait_frame
number          RMB 2       ; parse_hex's result
block_start     RMB 2       ; cassette: address range and block bookkeeping
block_length    RMB 2
block_address   RMB 2
block_left      RMB 2
block_count     RMB 1
checksum        RMB 1
zero_run        RMB 1
temp            RMB 2
pen_x           RMB 2       ; PEN: the point just read and the one before
pen_y           RMB 2
last_x          RMB 2
last_y          RMB 2
pen_was_down    RMB 1
line_dx         RMB 2       ; PEN: the line between two points
line_dy         RMB 2
line_sx         RMB 2
line_sy         RMB 2
line_error      RMB 2
line_e2         RMB 2
block_column    RMB 1       ; JOY: the block
block_row       RMB 1
block_colour    RMB 1
joy_timer       RMB 1
fire_was_down   RMB 1
                RMB TAPE_BYTE-*     ; (an error here: the variables reached TAPE_BYTE)
                RMB 1               ; TAPE_BYTE itself
                ORG $2050
key_state       RMB KEY_COUNT       ; per key: DEBOUNCED | frames held
key_buffer      RMB KEY_BUFFER_SIZE
line_buffer     RMB LINE_MAX+1      ; the typed command, 0 at its end
hex_text        RMB 8
ram_variables_end
                RMB $2100-*         ; (an error here: the variables reached the stack)
