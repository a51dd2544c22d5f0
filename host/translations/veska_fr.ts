<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>veska</name>
    <message>
        <source>Screenshot file error</source>
        <translation>Erreur de fichier de capture d’écran</translation>
    </message>
    <message>
        <source>Sound file error</source>
        <translation>Erreur de fichier son</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>Image PNG (*.png)</translation>
    </message>
    <message>
        <source>At the current &amp;zoom</source>
        <translation>Au &amp;zoom actuel</translation>
    </message>
    <message>
        <source>WAV sound (*.wav)</source>
        <translation>Son WAV (*.wav)</translation>
    </message>
    <message>
        <source>Speed tuning</source>
        <translation>Réglage de la vitesse</translation>
    </message>
    <message>
        <source>Display speed  =</source>
        <translation>Affichage  =</translation>
    </message>
    <message>
        <source>frames per second</source>
        <translation>images par seconde</translation>
    </message>
    <message>
        <source>Emulator speed =</source>
        <translation>Émulation =</translation>
    </message>
    <message>
        <source>% of the MO5 speed</source>
        <translation>% de la vitesse du MO5</translation>
    </message>
    <message>
        <source>Warning : Actual speed is limited by computer’s</source>
        <translation>Attention : la vitesse réelle dépend des</translation>
    </message>
    <message>
        <source>performance. It may be slower than shown.</source>
        <translation>performances de l’ordinateur ; elle peut être moindre.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Restore default</source>
        <translation>&amp;Par défaut</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Périphériques</translation>
    </message>
    <message>
        <source>Connected devices</source>
        <translation>Périphériques connectés</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>Haut-parleur</translation>
    </message>
    <message>
        <source>Joysticks</source>
        <translation>Manettes</translation>
    </message>
    <message>
        <source>Lightpen</source>
        <translation>Crayon optique</translation>
    </message>
    <message>
        <source>Tape unit</source>
        <translation>Lecteur de cassettes</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Horizontal zoom factor</source>
        <translation>Zoom horizontal</translation>
    </message>
    <message>
        <source>Vertical zoom factor</source>
        <translation>Zoom vertical</translation>
    </message>
    <message>
        <source>About VESKA</source>
        <translation>À propos de VESKA</translation>
    </message>
    <message>
        <source>VESKA - Thomson MO5 emulator</source>
        <translation>VESKA - émulateur Thomson MO5</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Visit VESKA web page at</source>
        <translation>La page web de VESKA :</translation>
    </message>
    <message>
        <source>Keyboard layout</source>
        <translation>Disposition du clavier</translation>
    </message>
    <message>
        <source>This file does not exist.
Create the file?</source>
        <translation>Ce fichier n’existe pas.
Créer le fichier ?</translation>
    </message>
    <message>
        <source>VESKA error</source>
        <translation>Erreur VESKA</translation>
    </message>
    <message>
        <source>VESKA fatal error</source>
        <translation>Erreur fatale VESKA</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Audio device opening failed</source>
        <translation>Impossible d’ouvrir la sortie son</translation>
    </message>
    <message>
        <source>Cannot find veska.sys file</source>
        <translation>Fichier veska.sys introuvable</translation>
    </message>
    <message>
        <source>Cartridge file opening error</source>
        <translation>Impossible d’ouvrir le fichier de cartouche</translation>
    </message>
    <message>
        <source>CreateDIBSection Failed</source>
        <translation>Impossible de créer l’image de l’écran</translation>
    </message>
    <message>
        <source>Paint error</source>
        <translation>Erreur d’affichage</translation>
    </message>
    <message>
        <source>K7 drive not selected</source>
        <translation>Lecteur de K7 non connecté</translation>
    </message>
    <message>
        <source>K7 file open error</source>
        <translation>Impossible d’ouvrir le fichier K7</translation>
    </message>
    <message>
        <source>K7 file read error</source>
        <translation>Erreur de lecture du fichier K7</translation>
    </message>
    <message>
        <source>K7 file write error</source>
        <translation>Erreur d’écriture du fichier K7</translation>
    </message>
    <message>
        <source>K7 is write protected</source>
        <translation>La K7 est protégée en écriture</translation>
    </message>
    <message>
        <source>K7 not opened</source>
        <translation>Aucune K7 ouverte</translation>
    </message>
    <message>
        <source>Emulator speed range = 10-999</source>
        <translation>Vitesse d’émulation : de 10 à 999</translation>
    </message>
    <message>
        <source>Display speed range = 1-50</source>
        <translation>Vitesse d’affichage : de 1 à 50</translation>
    </message>
    <message>
        <source>K7 Files (*.k7)</source>
        <translation>Fichiers K7 (*.k7)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Cartridge Files (*.rom)</source>
        <translation>Fichiers de cartouche (*.rom)</translation>
    </message>
    <message>
        <source>VESKA state (*.vst)</source>
        <translation>État VESKA (*.vst)</translation>
    </message>
    <message>
        <source>State file error: %1</source>
        <translation>Erreur de fichier d’état : %1</translation>
    </message>
    <message>
        <source>Program file error: %1</source>
        <translation>Erreur de fichier programme : %1</translation>
    </message>
    <message>
        <source>MO5 programs (*.bin)</source>
        <translation>Programmes MO5 (*.bin)</translation>
    </message>
    <message>
        <source>Illegal 6809 operation code
Code = %1 at PC = %2</source>
        <translation>Code d’opération 6809 illégal
Code = %1 à PC = %2</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Open as &amp;read-only</source>
        <translation>Ouvrir en &amp;lecture seule</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>O&amp;utils</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;Open k7</source>
        <translation>&amp;Ouvrir une k7</translation>
    </message>
    <message>
        <source>&amp;Rewind k7</source>
        <translation>&amp;Rembobiner la k7</translation>
    </message>
    <message>
        <source>&amp;Go to k7 end</source>
        <translation>&amp;Aller à la fin de la k7</translation>
    </message>
    <message>
        <source>&amp;Close k7</source>
        <translation>F&amp;ermer la k7</translation>
    </message>
    <message>
        <source>&amp;Load cartridge</source>
        <translation>&amp;Charger une cartouche</translation>
    </message>
    <message>
        <source>&amp;Unload cartridge</source>
        <translation>Re&amp;tirer la cartouche</translation>
    </message>
    <message>
        <source>Run &amp;program...</source>
        <translation>Lancer un &amp;programme...</translation>
    </message>
    <message>
        <source>&amp;Init program</source>
        <translation>&amp;Initialiser le programme</translation>
    </message>
    <message>
        <source>&amp;Hard reset</source>
        <translation>Remise à &amp;zéro</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Recen&amp;t files</source>
        <translation>Fic&amp;hiers récents</translation>
    </message>
    <message>
        <source>&amp;Speed</source>
        <translation>&amp;Vitesse</translation>
    </message>
    <message>
        <source>&amp;Keyboard</source>
        <translation>&amp;Clavier</translation>
    </message>
    <message>
        <source>&amp;Devices</source>
        <translation>&amp;Périphériques</translation>
    </message>
    <message>
        <source>&amp;Zoom</source>
        <translation>&amp;Zoom</translation>
    </message>
    <message>
        <source>Cycle &amp;timing</source>
        <translation>Temps en c&amp;ycles</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>Plein écra&amp;n</translation>
    </message>
    <message>
        <source>Keys by &amp;character</source>
        <translation>Touches par carac&amp;tère</translation>
    </message>
    <message>
        <source>&amp;Debug</source>
        <translation>&amp;Débogueur</translation>
    </message>
    <message>
        <source>&amp;Save state...</source>
        <translation>&amp;Enregistrer l’état...</translation>
    </message>
    <message>
        <source>&amp;Load state...</source>
        <translation>C&amp;harger un état...</translation>
    </message>
    <message>
        <source>&amp;Paste text</source>
        <translation>&amp;Coller du texte</translation>
    </message>
    <message>
        <source>Save scree&amp;nshot...</source>
        <translation>Enregistrer une capture d’éc&amp;ran...</translation>
    </message>
    <message>
        <source>&amp;Record sound...</source>
        <translation>Enregistrer le &amp;son...</translation>
    </message>
    <message>
        <source>S&amp;top recording</source>
        <translation>&amp;Arrêter l’enregistrement</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>en pause</translation>
    </message>
    <message>
        <source>Paste text</source>
        <translation>Coller du texte</translation>
    </message>
    <message>
        <source>&amp;Clear the list</source>
        <translation>&amp;Vider la liste</translation>
    </message>
    <message>
        <source>breakpoint %1 at %2</source>
        <translation>point d’arrêt %1 à %2</translation>
    </message>
    <message>
        <source>watchpoint: read of $%1 at %2 by the instruction at %3</source>
        <translation>point de surveillance : lecture de $%1 à %2 par l’instruction à %3</translation>
    </message>
    <message>
        <source>watchpoint: write of $%1 at %2 by the instruction at %3</source>
        <translation>point de surveillance : écriture de $%1 à %2 par l’instruction à %3</translation>
    </message>
    <message>
        <source>stopped at %1</source>
        <translation>arrêté à %1</translation>
    </message>
    <message>
        <source>paused at %1</source>
        <translation>en pause à %1</translation>
    </message>
    <message>
        <source>undefined opcode %1 at %2</source>
        <translation>code d’opération non défini %1 à %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is beyond $FFFF</source>
        <translation>« %1 » dépasse $FFFF</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is below $0000</source>
        <translation>« %1 » est en dessous de $0000</translation>
    </message>
    <message>
        <source>unknown name &apos;%1&apos;</source>
        <translation>nom inconnu « %1 »</translation>
    </message>
    <message>
        <source>%1:%2: not a symbol line (NAME $1234)</source>
        <translation>%1:%2 : ce n’est pas une ligne de symbole (NOM $1234)</translation>
    </message>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1 : lecture impossible : %2</translation>
    </message>
    <message>
        <source>unknown register &apos;%1&apos; (A B D X Y U S PC DP CC, or [ADDRESS])</source>
        <translation>registre inconnu « %1 » (A B D X Y U S PC DP CC, ou [ADRESSE])</translation>
    </message>
    <message>
        <source>bad value for %1</source>
        <translation>valeur incorrecte pour %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no byte</source>
        <translation>« %1 » n’est pas un octet</translation>
    </message>
    <message>
        <source>running</source>
        <translation>en marche</translation>
    </message>
    <message>
        <source>an address is missing</source>
        <translation>il manque une adresse</translation>
    </message>
    <message>
        <source>a condition is REGISTER==VALUE or [ADDRESS]==VALUE, with == != &lt; &lt;= &gt; &gt;=</source>
        <translation>une condition s’écrit REGISTRE==VALEUR ou [ADRESSE]==VALEUR, avec == != &lt; &lt;= &gt; &gt;=</translation>
    </message>
    <message>
        <source>a watch is for r, w or rw</source>
        <translation>une surveillance est en r, w ou rw</translation>
    </message>
    <message>
        <source>the watched range ends before it begins</source>
        <translation>la plage surveillée finit avant de commencer</translation>
    </message>
    <message>
        <source>pause the machine first</source>
        <translation>mettez d’abord la machine en pause</translation>
    </message>
    <message>
        <source>write: ADDR BYTE...</source>
        <translation>écrire : ADR OCTET...</translation>
    </message>
    <message>
        <source>VESKA - Debug</source>
        <translation>VESKA - Débogueur</translation>
    </message>
    <message>
        <source>Continue (F5)</source>
        <translation>Continuer (F5)</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Step (F11)</source>
        <translation>Pas à pas détaillé (F11)</translation>
    </message>
    <message>
        <source>Step over (F10)</source>
        <translation>Pas à pas principal (F10)</translation>
    </message>
    <message>
        <source>Step out (Shift+F11)</source>
        <translation>Pas à pas sortant (Maj+F11)</translation>
    </message>
    <message>
        <source>Run to</source>
        <translation>Exécuter jusqu’à</translation>
    </message>
    <message>
        <source>address or name</source>
        <translation>adresse ou nom</translation>
    </message>
    <message>
        <source>Load symbols...</source>
        <translation>Charger des symboles...</translation>
    </message>
    <message>
        <source>Registers</source>
        <translation>Registres</translation>
    </message>
    <message>
        <source>Call stack</source>
        <translation>Pile des appels</translation>
    </message>
    <message>
        <source>Disassembly</source>
        <translation>Désassemblage</translation>
    </message>
    <message>
        <source>Follow PC</source>
        <translation>Suivre PC</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Mémoire</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Breakpoints and watchpoints</source>
        <translation>Points d’arrêt et de surveillance</translation>
    </message>
    <message>
        <source>break: ADDR[,COND]</source>
        <translation>arrêt : ADR[,COND]</translation>
    </message>
    <message>
        <source>An address or name, and a condition such as A==$20 or [$2010]!=0</source>
        <translation>Une adresse ou un nom, et une condition telle que A==$20 ou [$2010]!=0</translation>
    </message>
    <message>
        <source>watch: ADDR[-END][:r|w|rw]</source>
        <translation>surveiller : ADR[-FIN][:r|w|rw]</translation>
    </message>
    <message>
        <source>Bytes watched for reads (r), writes (w, the default) or both</source>
        <translation>Octets surveillés en lecture (r), en écriture (w, par défaut) ou les deux</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Stop at undefined opcodes</source>
        <translation>Arrêt sur les codes d’opération non définis</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>En marche</translation>
    </message>
    <message>
        <source>Cycles in frame: %1</source>
        <translation>Cycles dans l’image : %1</translation>
    </message>
    <message>
        <source>Instructions in frame: %1</source>
        <translation>Instructions dans l’image : %1</translation>
    </message>
    <message>
        <source>%1  %2  hits %3</source>
        <translation>%1  %2  passages %3</translation>
    </message>
    <message>
        <source>Symbol files (*.sym)</source>
        <translation>Fichiers de symboles (*.sym)</translation>
    </message>
    <message>
        <source>%1  %2  if %3  hits %4</source>
        <translation>%1  %2  si %3  passages %4</translation>
    </message>
    <message>
        <source>w%1  %2:%3  hits %4</source>
        <translation>w%1  %2:%3  passages %4</translation>
    </message>
    <message>
        <source>Typed text</source>
        <translation>Texte tapé</translation>
    </message>
    <message>
        <source>1 character could not be typed on the MO5 and was skipped.</source>
        <translation>1 caractère n’a pas pu être tapé sur le MO5 et a été sauté.</translation>
    </message>
    <message numerus="yes">
        <source>%n characters could not be typed on the MO5 and were skipped.</source>
        <translation>
            <numerusform>%n caractère n’a pas pu être tapé sur le MO5 et a été sauté.</numerusform>
            <numerusform>%n caractères n’ont pas pu être tapés sur le MO5 et ont été sautés.</numerusform>
        </translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Entrée</translation>
    </message>
    <message>
        <source>Caps</source>
        <translation>Verr Maj</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Maj</translation>
    </message>
    <message>
        <source>R Shift</source>
        <translation>Maj dr.</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espace</translation>
    </message>
    <message>
        <source>Ins</source>
        <translation>Inser</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Début</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Suppr</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Haut</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Gauche</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Bas</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Droite</translation>
    </message>
    <message>
        <source>KP /</source>
        <translation>Pavé /</translation>
    </message>
    <message>
        <source>KP 1</source>
        <translation>Pavé 1</translation>
    </message>
    <message>
        <source>KP 2</source>
        <translation>Pavé 2</translation>
    </message>
    <message>
        <source>KP 3</source>
        <translation>Pavé 3</translation>
    </message>
    <message>
        <source>KP 5</source>
        <translation>Pavé 5</translation>
    </message>
    <message>
        <source>KP 7</source>
        <translation>Pavé 7</translation>
    </message>
    <message>
        <source>KP 8</source>
        <translation>Pavé 8</translation>
    </message>
    <message>
        <source>KP 9</source>
        <translation>Pavé 9</translation>
    </message>
    <message>
        <source>KP +</source>
        <translation>Pavé +</translation>
    </message>
    <message>
        <source>KP Ent</source>
        <translation>Pavé Entr</translation>
    </message>
    <message>
        <source>Each MO5 key with, in blue, the key of your keyboard that types it (keys by character). Click a key to press it.</source>
        <translation>Chaque touche du MO5 avec, en bleu, la touche de votre clavier qui la tape (touches par caractère). Cliquez sur une touche pour l’enfoncer.</translation>
    </message>
    <message>
        <source>Each MO5 key with, in blue, the key of your keyboard at its place, which types it. Click a key to press it.</source>
        <translation>Chaque touche du MO5 avec, en bleu, la touche de votre clavier à sa place, qui la tape. Cliquez sur une touche pour l’enfoncer.</translation>
    </message>
    <message>
        <source>Shift, Basic and Cnt stay down until the next key.</source>
        <translation>Shift, Basic et Cnt restent enfoncées jusqu’à la touche suivante.</translation>
    </message>
    <message>
        <source>&lt;h3&gt;VESKA - Thomson MO5 emulator&lt;/h3&gt;&lt;p&gt;&lt;b&gt;The keyboard.&lt;/b&gt; Keys go by position: the PC keyboard stands for the MO5&apos;s AZERTY keyboard key by key (the key left of 1 is Stop, Tab is Cnt, Caps Lock is Raz, the right Shift is Basic). &lt;i&gt;Options &amp;gt; Keyboard...&lt;/i&gt; shows each MO5 key with the key of your keyboard that types it, and presses the MO5&apos;s keys with the mouse. &lt;i&gt;Options &amp;gt; Keys by character&lt;/i&gt; types the character of each key instead, whatever your layout.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Joysticks.&lt;/b&gt; The keypad&apos;s 5, 1, 2, 3 and Enter are the first joystick, its /, 7, 8, 9 and + the second; gamepads are joysticks too, and &lt;i&gt;Options &amp;gt; Joysticks...&lt;/i&gt; puts them on other keys. The mouse is the light pen.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Files.&lt;/b&gt; &lt;i&gt;File&lt;/i&gt; opens a K7 cassette image and loads a cartridge (.rom) or a program (.bin); files can also be dropped on the window or given on the command line. &lt;i&gt;File &amp;gt; System ROM...&lt;/i&gt; installs the MO5&apos;s system ROM (a 16,384-byte image) and restarts the machine on it.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Options.&lt;/b&gt; The speed, the display rate, the zoom, the devices connected and the timing; F11 is full screen, which F11 or Escape leaves. &lt;i&gt;Options &amp;gt; Start tapes by themselves&lt;/i&gt; types the command that loads and runs a cassette when it is opened.&lt;/p&gt;&lt;p&gt;&lt;b&gt;The run.&lt;/b&gt; Pause stops the machine and lets it go on; F12 held runs it as fast as it can. F2 saves the machine in a quick save and F3 brings it back (with Shift, Ctrl or both: three more slots). With &lt;i&gt;Options &amp;gt; Rewind&lt;/i&gt;, Ctrl+Backspace goes back a second at a time.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Tools.&lt;/b&gt; The debugger, state files that save the whole machine, pasting text as keys, screenshots and sound recordings.&lt;/p&gt;&lt;p&gt;Settings are kept in ~/.config/veska/veska.conf. &lt;tt&gt;man veska&lt;/tt&gt; says more.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;VESKA - émulateur Thomson MO5&lt;/h3&gt;&lt;p&gt;&lt;b&gt;Le clavier.&lt;/b&gt; Les touches vont par position : le clavier du PC tient lieu du clavier AZERTY du MO5 touche pour touche (la touche à gauche de 1 est Stop, Tab est Cnt, Verr Maj est Raz, la Maj de droite est Basic). &lt;i&gt;Options &amp;gt; Clavier...&lt;/i&gt; montre chaque touche du MO5 avec la touche de votre clavier qui la tape, et appuie sur les touches du MO5 à la souris. &lt;i&gt;Options &amp;gt; Touches par caractère&lt;/i&gt; tape plutôt le caractère de chaque touche, quelle que soit votre disposition.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Manettes.&lt;/b&gt; Le 5, le 1, le 2, le 3 et Entrée du pavé numérique sont la première manette, son /, son 7, son 8, son 9 et son + la seconde ; les manettes de jeu en sont aussi, et &lt;i&gt;Options &amp;gt; Manettes...&lt;/i&gt; les met sur d’autres touches. La souris est le crayon optique.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Fichiers.&lt;/b&gt; &lt;i&gt;Fichier&lt;/i&gt; ouvre une image de cassette K7 et charge une cartouche (.rom) ou un programme (.bin) ; on peut aussi déposer les fichiers sur la fenêtre ou les donner sur la ligne de commande. &lt;i&gt;Fichier &amp;gt; ROM système...&lt;/i&gt; installe la ROM système du MO5 (une image de 16 384 octets) et redémarre la machine dessus.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Options.&lt;/b&gt; La vitesse, la fréquence d’affichage, le zoom, les périphériques connectés et le temps ; F11 passe en plein écran, que F11 ou Échap quittent. &lt;i&gt;Options &amp;gt; Lancer les cassettes automatiquement&lt;/i&gt; tape la commande qui charge et lance une cassette à son ouverture.&lt;/p&gt;&lt;p&gt;&lt;b&gt;La marche.&lt;/b&gt; Pause arrête la machine et la laisse repartir ; F12 maintenue la fait tourner aussi vite qu’elle peut. F2 enregistre la machine dans une sauvegarde rapide et F3 la ramène (avec Maj, Ctrl ou les deux : trois emplacements de plus). Avec &lt;i&gt;Options &amp;gt; Retour en arrière&lt;/i&gt;, Ctrl+Retour arrière recule d’une seconde à la fois.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Outils.&lt;/b&gt; Le débogueur, les fichiers d’état qui enregistrent toute la machine, le collage de texte en touches, les captures d’écran et les enregistrements du son.&lt;/p&gt;&lt;p&gt;Les réglages sont gardés dans ~/.config/veska/veska.conf. &lt;tt&gt;man veska&lt;/tt&gt; en dit plus.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>VESKA help</source>
        <translation>Aide de VESKA</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>The ROM image veska.sys has %1 bytes, not %2</source>
        <translation>L’image de ROM veska.sys a %1 octets, et non %2</translation>
    </message>
    <message>
        <source>ROM images (*.sys *.rom *.bin)</source>
        <translation>Images de ROM (*.sys *.rom *.bin)</translation>
    </message>
    <message>
        <source>This image has %1 bytes, not %2: it is no MO5 system ROM</source>
        <translation>Cette image a %1 octets, et non %2 : ce n’est pas une ROM système du MO5</translation>
    </message>
    <message>
        <source>The cartridge image %1 has %2 bytes, not 1 to %3</source>
        <translation>L’image de cartouche %1 a %2 octets, et non de 1 à %3</translation>
    </message>
    <message>
        <source>The system ROM could not be installed</source>
        <translation>La ROM système n’a pas pu être installée</translation>
    </message>
    <message>
        <source>&amp;System ROM...</source>
        <translation>RO&amp;M système...</translation>
    </message>
    <message>
        <source>System ROM</source>
        <translation>ROM système</translation>
    </message>
    <message>
        <source>This is VESKA&apos;s own free boot ROM, not the MO5&apos;s system ROM: it has no BASIC. Use it all the same?</source>
        <translation>C’est la ROM de démarrage libre de VESKA, pas la ROM système du MO5 : elle n’a pas de BASIC. L’utiliser quand même ?</translation>
    </message>
    <message>
        <source>A system ROM is installed already. Replace it?</source>
        <translation>Une ROM système est déjà installée. La remplacer ?</translation>
    </message>
    <message>
        <source>The ROM image is installed and running; the next start uses this one, looked at first:</source>
        <translation>L’image de ROM est installée et en marche ; le prochain démarrage prendra celle-ci, cherchée en premier :</translation>
    </message>
    <message>
        <source>Looked for in:</source>
        <translation>Cherché dans :</translation>
    </message>
    <message>
        <source>P&amp;ause</source>
        <translation>Pa&amp;use</translation>
    </message>
    <message>
        <source>Fast for&amp;ward</source>
        <translation>A&amp;vance rapide</translation>
    </message>
    <message>
        <source>Step &amp;back a second</source>
        <translation>Reculer d’une &amp;seconde</translation>
    </message>
    <message>
        <source>&amp;Joysticks...</source>
        <translation>&amp;Manettes...</translation>
    </message>
    <message>
        <source>Start t&amp;apes by themselves</source>
        <translation>&amp;Lancer les cassettes automatiquement</translation>
    </message>
    <message>
        <source>Re&amp;wind</source>
        <translation>&amp;Retour en arrière</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>Sauvegarde ra&amp;pide</translation>
    </message>
    <message>
        <source>Quick l&amp;oad</source>
        <translation>Char&amp;gement rapide</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Slot &amp;%1</source>
        <translation>Emplacement &amp;%1</translation>
    </message>
    <message>
        <source>saved in slot %1</source>
        <translation>enregistré dans l’emplacement %1</translation>
    </message>
    <message>
        <source>slot %1 loaded</source>
        <translation>emplacement %1 chargé</translation>
    </message>
    <message>
        <source>Fire</source>
        <translation>Tir</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>Right %1</source>
        <translation>%1 droit</translation>
    </message>
    <message>
        <source>The keys given to a joystick no longer reach the MO5&apos;s keyboard.</source>
        <translation>Les touches données à une manette n’agissent plus sur le clavier du MO5.</translation>
    </message>
    <message>
        <source>Joystick %1</source>
        <translation>Manette %1</translation>
    </message>
    <message>
        <source>On the &amp;keypad</source>
        <translation>Sur le pavé &amp;numérique</translation>
    </message>
    <message>
        <source>On the &amp;arrow keys, Right Ctrl to fire</source>
        <translation>Sur les &amp;flèches, Ctrl droit pour tirer</translation>
    </message>
    <message>
        <source>On keys of my c&amp;hoice</source>
        <translation>Sur des touches de mon c&amp;hoix</translation>
    </message>
    <message>
        <source>Cho&amp;ose the keys...</source>
        <translation>Choisir les &amp;touches...</translation>
    </message>
    <message>
        <source>The first gamepad</source>
        <translation>Le premier contrôleur de jeu</translation>
    </message>
    <message>
        <source>The second gamepad</source>
        <translation>Le deuxième contrôleur de jeu</translation>
    </message>
    <message>
        <source>No gamepad</source>
        <translation>Aucun contrôleur de jeu</translation>
    </message>
    <message>
        <source>&amp;Gamepad:</source>
        <translation>Contrôleur de &amp;jeu :</translation>
    </message>
    <message>
        <source>The key %1 is given to both joysticks, or twice to one: choose another.</source>
        <translation>La touche %1 est donnée aux deux manettes, ou deux fois à la même : choisissez-en une autre.</translation>
    </message>
    <message>
        <source>Escape: cancel</source>
        <translation>Échap : annuler</translation>
    </message>
    <message>
        <source>That key is kept for VESKA: press another one.</source>
        <translation>Cette touche est réservée à VESKA : appuyez sur une autre.</translation>
    </message>
    <message>
        <source>That key is taken already: press another one.</source>
        <translation>Cette touche est déjà prise : appuyez sur une autre.</translation>
    </message>
    <message>
        <source>Press the key for %1 on joystick %2</source>
        <translation>Appuyez sur la touche « %1 » de la manette %2</translation>
    </message>
</context>
</TS>
