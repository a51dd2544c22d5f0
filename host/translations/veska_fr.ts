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
        <source>Version 7.0</source>
        <translation>Version 7.0</translation>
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
        <source>This dialog box is under construction...</source>
        <translation>Cette boîte de dialogue est en construction...</translation>
    </message>
    <message>
        <source>Where the MO5&apos;s keys are on the PC keyboard (blue):</source>
        <translation>Où sont les touches du MO5 sur le clavier du PC (en bleu) :</translation>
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
        <source>State file error: </source>
        <translation>Erreur de fichier d’état : </translation>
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
        <source>Cycle timing</source>
        <translation>Temps en cycles</translation>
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
        <source>Save state...</source>
        <translation>Enregistrer l’état...</translation>
    </message>
    <message>
        <source>Load state...</source>
        <translation>Charger un état...</translation>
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
    <message numerus="yes">
        <source>%n character(s) could not be typed on the MO5 and were skipped.</source>
        <translation>
            <numerusform>%n caractère n’a pas pu être tapé sur le MO5 et a été omis.</numerusform>
            <numerusform>%n caractères n’ont pas pu être tapés sur le MO5 et ont été omis.</numerusform>
        </translation>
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
        <source>Load symbols</source>
        <translation>Charger des symboles</translation>
    </message>
    <message>
        <source>Symbol files (*.sym);;All files (*)</source>
        <translation>Fichiers de symboles (*.sym);;Tous les fichiers (*)</translation>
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
        <source>  (condition)</source>
        <translation>  (condition)</translation>
    </message>
</context>
</TS>
