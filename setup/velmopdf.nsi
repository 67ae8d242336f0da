; velmopdf-setup.exe: installs VelmoPDF Pro on 32-bit Windows. It keeps the
; six deliverables in the program folder, copies the driver files into the
; spooler's 32-bit driver directory under the names the driver description
; gives (the user-interface driver of the chosen language as Korvipdu.dll),
; and registers the printer with drvsetup; the uninstaller removes both.
; Built by setup/CMakeLists.txt: makensis -DOUTFILE=... -DKORVICORE=... etc.;
; -DTARGET=amd64-unicode makes the 64-bit package the win64 tests run.
!ifdef TARGET
  Target ${TARGET}
  ; A 64-bit installer knows at build time that it runs on 64-bit Windows.
  !pragma warning disable 6012
!else
  Unicode true
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin

Name "VelmoPDF Pro"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\VelmoPDF Pro"

!include LogicLib.nsh
!include x64.nsh
!include MUI2.nsh

; Where drvsetup names the driver files: %windir%\system32\spool\drivers\w32x86.
!define DRIVER_DIR "$WINDIR\system32\spool\drivers\w32x86"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoPDF Pro"

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString NEEDS_32BIT ${LANG_ENGLISH} "VelmoPDF Pro runs on 32-bit Windows only: no printer driver for 64-bit Windows is delivered yet. Nothing was installed."
LangString NEEDS_32BIT ${LANG_GERMAN} "VelmoPDF Pro läuft nur unter 32-Bit-Windows: Für 64-Bit-Windows gibt es noch keinen Druckertreiber. Es wurde nichts installiert."
LangString INSTALL_FAILED ${LANG_ENGLISH} "The printer VelmoPDF Pro could not be registered with the print spooler (drvsetup ended with $0). Nothing was installed."
LangString INSTALL_FAILED ${LANG_GERMAN} "Der Drucker VelmoPDF Pro konnte nicht bei der Druckwarteschlange angemeldet werden (drvsetup endete mit $0). Es wurde nichts installiert."
LangString UNINSTALL_FAILED ${LANG_ENGLISH} "The printer VelmoPDF Pro could not be removed (drvsetup ended with $0). Close the programs that print to it and run the uninstaller again."
LangString UNINSTALL_FAILED ${LANG_GERMAN} "Der Drucker VelmoPDF Pro konnte nicht entfernt werden (drvsetup endete mit $0). Schließen Sie die Programme, die auf ihm drucken, und starten Sie die Deinstallation erneut."

; The driver files in the driver directory and the program folder. The
; spooler's own copies (its version-3 directory) go with the driver.
!macro REMOVE_FILES
  Delete "${DRIVER_DIR}\Korvipdf.dll"
  Delete "${DRIVER_DIR}\Korvipdu.dll"
  Delete "${DRIVER_DIR}\korvicore.dll"
  Delete "${DRIVER_DIR}\korvipdc.dll"
  Delete "$INSTDIR\korvicore.dll"
  Delete "$INSTDIR\korvipdf.dll"
  Delete "$INSTDIR\korvipdu.dll"
  Delete "$INSTDIR\velmopdu.dll"
  Delete "$INSTDIR\korvipdc.dll"
  Delete "$INSTDIR\drvsetup.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
!macroend

Function .onInit
  ; drvsetup would name 64-bit driver files that are not delivered.
  ${If} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "$(NEEDS_32BIT)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section "VelmoPDF Pro"
  SetOutPath "$INSTDIR"
  File "/oname=korvicore.dll" "${KORVICORE}"
  File "/oname=korvipdf.dll" "${KORVIPDF}"
  File "/oname=korvipdu.dll" "${KORVIPDU}"
  File "/oname=velmopdu.dll" "${VELMOPDU}"
  File "/oname=korvipdc.dll" "${KORVIPDC}"
  File "/oname=drvsetup.exe" "${DRVSETUP}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${DRIVER_DIR}"
  CopyFiles /SILENT "$INSTDIR\korvicore.dll" "${DRIVER_DIR}\korvicore.dll"
  CopyFiles /SILENT "$INSTDIR\korvipdc.dll" "${DRIVER_DIR}\korvipdc.dll"
  CopyFiles /SILENT "$INSTDIR\korvipdf.dll" "${DRIVER_DIR}\Korvipdf.dll"
  ${If} $LANGUAGE == ${LANG_GERMAN}
    CopyFiles /SILENT "$INSTDIR\velmopdu.dll" "${DRIVER_DIR}\Korvipdu.dll"
    StrCpy $1 "de"
  ${Else}
    CopyFiles /SILENT "$INSTDIR\korvipdu.dll" "${DRIVER_DIR}\Korvipdu.dll"
    StrCpy $1 "en"
  ${EndIf}

  ; drvsetup is a console program: run without a window. $0 is its exit
  ; code, or "error" when it could not be started.
  nsExec::Exec '"$INSTDIR\drvsetup.exe" $1'
  Pop $0
  ${If} $0 != 0
    nsExec::Exec '"$INSTDIR\drvsetup.exe" uninstall all'
    Pop $2
    !insertmacro REMOVE_FILES
    MessageBox MB_OK|MB_ICONSTOP "$(INSTALL_FAILED)" /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "VelmoPDF Pro"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Uninstall"
  ; Two arguments, the first "uninstall": one argument alone would install.
  nsExec::Exec '"$INSTDIR\drvsetup.exe" uninstall all'
  Pop $0
  ${If} $0 != 0
    ; The files stay, so that the uninstaller can be run again.
    MessageBox MB_OK|MB_ICONSTOP "$(UNINSTALL_FAILED)" /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
  !insertmacro REMOVE_FILES
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
