; velmopdf-setup.exe: installs VelmoPDF Pro on 32-bit and on 64-bit Windows.
; It keeps the deliverables of the system's platform in the program folder,
; copies the driver files into the spooler's driver directory of that
; platform under the names the driver description gives (the user-interface
; driver of the chosen language under the English build's name), on 64-bit
; Windows the port monitor also into the system folder, where AddMonitor
; looks for it, and registers the printer with drvsetup (a 32-bit program
; that takes the 64-bit steps by itself); the uninstaller removes both.
; Built by setup/CMakeLists.txt: makensis -DOUTFILE=... -DKORVICORE=... -DVELMOPD=... etc.
Unicode true
; -DCOMPRESSOR=zlib packs in a fraction of the time (the tests' own package).
!ifndef COMPRESSOR
  !define COMPRESSOR lzma
!endif
SetCompressor /SOLID ${COMPRESSOR}
RequestExecutionLevel admin

Name "VelmoPDF Pro"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\VelmoPDF Pro"

!include LogicLib.nsh
!include x64.nsh
!include MUI2.nsh

; Where drvsetup names the driver files: %windir%\system32\spool\drivers\w32x86
; or ...\x64. The 32-bit installer reaches the 64-bit system folder only with
; the file system's redirection switched off (SetPlatform below).
!define DRIVER_DIR_X86 "$WINDIR\system32\spool\drivers\w32x86"
!define DRIVER_DIR_X64 "$WINDIR\system32\spool\drivers\x64"
!define SYSTEM_DIR_X64 "$WINDIR\system32"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoPDF Pro"

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString NO_DRIVER_FOR_ARM ${LANG_ENGLISH} "VelmoPDF Pro has printer drivers for 32-bit and for 64-bit (x64) Windows, not for Windows on ARM processors. Nothing was installed."
LangString NO_DRIVER_FOR_ARM ${LANG_GERMAN} "VelmoPDF Pro hat Druckertreiber für 32-Bit- und 64-Bit-Windows (x64), nicht für Windows auf ARM-Prozessoren. Es wurde nichts installiert."
LangString INSTALL_FAILED ${LANG_ENGLISH} "The printer VelmoPDF Pro could not be registered with the print spooler (drvsetup ended with $0). Nothing was installed."
LangString INSTALL_FAILED ${LANG_GERMAN} "Der Drucker VelmoPDF Pro konnte nicht bei der Druckwarteschlange angemeldet werden (drvsetup endete mit $0). Es wurde nichts installiert."
LangString UNINSTALL_FAILED ${LANG_ENGLISH} "The printer VelmoPDF Pro could not be removed (drvsetup ended with $0). Close the programs that print to it and run the uninstaller again."
LangString UNINSTALL_FAILED ${LANG_GERMAN} "Der Drucker VelmoPDF Pro konnte nicht entfernt werden (drvsetup endete mit $0). Schließen Sie die Programme, die auf ihm drucken, und starten Sie die Deinstallation erneut."

; On 64-bit Windows: the 64-bit system folder, the 64-bit view of the
; registry and the 64-bit program folder. Both the installer and the
; uninstaller start with it.
!macro SetPlatform
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    SetRegView 64
  ${EndIf}
!macroend

; The driver files in the driver directory (and the monitor in the system
; folder) and the program folder. The spooler's own copies (its version-3
; directory) go with the driver. A monitor the spooler still holds is
; removed when Windows starts next.
!macro REMOVE_FILES
  ${If} ${RunningX64}
    Delete "${DRIVER_DIR_X64}\velmonl.dll"
    Delete "${DRIVER_DIR_X64}\velmoui.dll"
    Delete "${DRIVER_DIR_X64}\velmopd.dll"
    Delete /REBOOTOK "${DRIVER_DIR_X64}\velmodf.dll"
    Delete /REBOOTOK "${SYSTEM_DIR_X64}\velmodf.dll"
    Delete "$INSTDIR\velmonl.dll"
    Delete "$INSTDIR\velmoui.dll"
    Delete "$INSTDIR\velmoui_de.dll"
    Delete "$INSTDIR\velmopd.dll"
    Delete "$INSTDIR\velmodf.dll"
  ${Else}
    Delete "${DRIVER_DIR_X86}\Korvipdf.dll"
    Delete "${DRIVER_DIR_X86}\Korvipdu.dll"
    Delete "${DRIVER_DIR_X86}\korvicore.dll"
    Delete "${DRIVER_DIR_X86}\korvipdc.dll"
    Delete "$INSTDIR\korvicore.dll"
    Delete "$INSTDIR\korvipdf.dll"
    Delete "$INSTDIR\korvipdu.dll"
    Delete "$INSTDIR\velmopdu.dll"
    Delete "$INSTDIR\korvipdc.dll"
  ${EndIf}
  Delete "$INSTDIR\drvsetup.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; A program that has just ended may hold its file a moment longer (a
  ; virus scanner; Wine deletes such a file only once it is closed): the
  ; empty folder is tried again for a second.
  ${For} $R9 1 10
    RMDir "$INSTDIR"
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
      ${Break}
    ${EndIf}
    Sleep 100
  ${Next}
!macroend

Function .onInit
  ; The 64-bit set is for x64 processors; Windows on ARM runs this installer
  ; too, but its spooler loads no x64 driver.
  ${If} ${IsNativeARM64}
    MessageBox MB_OK|MB_ICONSTOP "$(NO_DRIVER_FOR_ARM)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !insertmacro SetPlatform
  ${If} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\VelmoPDF Pro"
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section "VelmoPDF Pro"
  SetOutPath "$INSTDIR"
  File "/oname=drvsetup.exe" "${DRVSETUP}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  StrCpy $1 "en"
  ${If} $LANGUAGE == ${LANG_GERMAN}
    StrCpy $1 "de"
  ${EndIf}

  ${If} ${RunningX64}
    File "/oname=velmonl.dll" "${VELMONL}"
    File "/oname=velmoui.dll" "${VELMOUI}"
    File "/oname=velmoui_de.dll" "${VELMOUI_DE}"
    File "/oname=velmopd.dll" "${VELMOPD}"
    File "/oname=velmodf.dll" "${VELMODF}"
    CreateDirectory "${DRIVER_DIR_X64}"
    CopyFiles /SILENT "$INSTDIR\velmonl.dll" "${DRIVER_DIR_X64}\velmonl.dll"
    CopyFiles /SILENT "$INSTDIR\velmopd.dll" "${DRIVER_DIR_X64}\velmopd.dll"
    CopyFiles /SILENT "$INSTDIR\velmodf.dll" "${DRIVER_DIR_X64}\velmodf.dll"
    CopyFiles /SILENT "$INSTDIR\velmodf.dll" "${SYSTEM_DIR_X64}\velmodf.dll"
    ${If} $1 == "de"
      CopyFiles /SILENT "$INSTDIR\velmoui_de.dll" "${DRIVER_DIR_X64}\velmoui.dll"
    ${Else}
      CopyFiles /SILENT "$INSTDIR\velmoui.dll" "${DRIVER_DIR_X64}\velmoui.dll"
    ${EndIf}
  ${Else}
    File "/oname=korvicore.dll" "${KORVICORE}"
    File "/oname=korvipdf.dll" "${KORVIPDF}"
    File "/oname=korvipdu.dll" "${KORVIPDU}"
    File "/oname=velmopdu.dll" "${VELMOPDU}"
    File "/oname=korvipdc.dll" "${KORVIPDC}"
    CreateDirectory "${DRIVER_DIR_X86}"
    CopyFiles /SILENT "$INSTDIR\korvicore.dll" "${DRIVER_DIR_X86}\korvicore.dll"
    CopyFiles /SILENT "$INSTDIR\korvipdc.dll" "${DRIVER_DIR_X86}\korvipdc.dll"
    CopyFiles /SILENT "$INSTDIR\korvipdf.dll" "${DRIVER_DIR_X86}\Korvipdf.dll"
    ${If} $1 == "de"
      CopyFiles /SILENT "$INSTDIR\velmopdu.dll" "${DRIVER_DIR_X86}\Korvipdu.dll"
    ${Else}
      CopyFiles /SILENT "$INSTDIR\korvipdu.dll" "${DRIVER_DIR_X86}\Korvipdu.dll"
    ${EndIf}
  ${EndIf}

  ; drvsetup is a console program: run without a window. $0 is its exit
  ; code, or "error" when it could not be started.
  nsExec::Exec '"$INSTDIR\drvsetup.exe" $1'
  Pop $0
  ${If} $0 != 0
    nsExec::Exec '"$INSTDIR\drvsetup.exe" uninstall all'
    Pop $2
    ; The program folder is the installer's working folder: out of it, so
    ; that it can be removed.
    SetOutPath "$TEMP"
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
  !insertmacro SetPlatform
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
