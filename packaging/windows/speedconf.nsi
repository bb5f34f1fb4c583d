; The Windows installer of both programs: a Start-menu folder, an uninstaller and an entry in
; "Apps". scripts/packaging/windows-package.sh runs it:
;   makensis -DVERSION=0.1.0 -DSTAGE=<programs and README.txt> -DICON=<.ico> -DOUTFILE=<.exe>
;            [-DWINDOW] speedconf.nsi
; WINDOW: the stage holds speedconf.exe too (a build without Qt has the command line alone).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"

!define PRODUCT "Конфигуратор скорости"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\speedconf"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\speedconf"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "speedconf ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "speedconf"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка: ${PRODUCT}"
VIAddVersionKey /LANG=1049 "CompanyName" "speedconf"
VIAddVersionKey /LANG=1049 "LegalCopyright" "speedconf"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; For all users: the programs in Program Files, the menu entries in everyone's Start menu.
Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${STAGE}\speedconf-cli.exe"
  File "${STAGE}\README.txt"
!ifdef WINDOW
  File "${STAGE}\speedconf.exe"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
!ifdef WINDOW
  CreateShortcut "${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\speedconf.exe"
!endif
  ; The command line's entry: a command prompt in the programs' folder.
  CreateShortcut "${MENU_FOLDER}\${PRODUCT} - командная строка.lnk" "$SYSDIR\cmd.exe" \
    '/k "speedconf-cli.exe --help"' "$INSTDIR\speedconf-cli.exe"
  CreateShortcut "${MENU_FOLDER}\Прочти меня.lnk" "$INSTDIR\README.txt"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "speedconf"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\speedconf-cli.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as "Apps" shows it.
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\speedconf.exe"
  Delete "$INSTDIR\speedconf-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${MENU_FOLDER}\*.lnk"
  RMDir "${MENU_FOLDER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
