; The Windows installer of Velmora Secure (NSIS 3, 64-bit Unicode installer).
;
; scripts/windows-installer builds it; makensis needs these definitions:
;   VERSION         the program's version, three numbers ("1.3.4")
;   PAYLOAD_FILES   an include file of SetOutPath/File lines: what goes into $INSTDIR
;   PAYLOAD_REMOVE  an include file of Delete/RMDir lines: the same files and folders, deepest first
;   ICON            the program's icon (.ico), used for the installer, the shortcut and the
;                   Add/Remove Programs entry
;   OUTFILE         the installer to write
;
; The installed folder holds the payload (velmora.exe, its assets folder, any DLLs and the ClamAV
; folder that came with the build), velmora.ico, "install-id" (a new identifier for every
; installation, which tells the program that it was installed afresh) and the uninstaller
; "unins000.exe", which the program's own Uninstall button starts. The uninstaller removes exactly
; these, the Start menu shortcut and the registry entries; the user's data folder
; (%LOCALAPPDATA%\velmora: settings, history, quarantine) stays.

!ifndef VERSION | PAYLOAD_FILES | PAYLOAD_REMOVE | ICON | OUTFILE
  !error "makensis needs -DVERSION=, -DPAYLOAD_FILES=, -DPAYLOAD_REMOVE=, -DICON= and -DOUTFILE="
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!define PRODUCT "Velmora Secure"
!define PUBLISHER "Velmora"
!define WEBSITE "https://velmora.example"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALLER "unins000.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A new version goes where the last one is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP "${PRODUCT} must be installed and removed by an administrator." /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

; A running program keeps its executable from being replaced (Windows opens a running image for
; reading only): the user closes it first, or the installation stops before it changed anything.
!macro WaitUntilProgramCloses FOLDER
  ${DoWhile} ${FileExists} "${FOLDER}\velmora.exe"
    ClearErrors
    FileOpen $R0 "${FOLDER}\velmora.exe" a
    ${IfNot} ${Errors}
      FileClose $R0
      ${Break}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close it, then press Retry." /SD IDCANCEL IDCANCEL`
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${Loop}
!macroend

; "_?=" runs the uninstaller in place, so that ExecWait waits for it (it then leaves itself behind);
; "/UPGRADE" keeps what belongs to the user's set-up (the start at sign-in).
!macro RemoveEarlierInstallation FOLDER
  ${If} ${FileExists} "${FOLDER}\${UNINSTALLER}"
    DetailPrint "Removing the installed version in ${FOLDER}"
    ExecWait '"${FOLDER}\${UNINSTALLER}" /S /UPGRADE _?=${FOLDER}' $0
    ${If} $0 != 0
      DetailPrint "The installed version's uninstaller ended with $0"
    ${EndIf}
    Delete "${FOLDER}\${UNINSTALLER}"
    RMDir "${FOLDER}"
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RequireAdministrator
FunctionEnd

Section "Install"
  SetRegView 64
  SetShellVarContext all

  ; An earlier installation, where the registry says it is and here, is removed first by its own
  ; uninstaller, so that files the new version no longer ships do not stay behind.
  ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $3 != ""
  ${AndIf} $3 != $INSTDIR
    !insertmacro WaitUntilProgramCloses $3
  ${EndIf}
  !insertmacro WaitUntilProgramCloses $INSTDIR
  ${If} $3 != ""
  ${AndIf} $3 != $INSTDIR
    !insertmacro RemoveEarlierInstallation $3
  ${EndIf}
  !insertmacro RemoveEarlierInstallation $INSTDIR

  SetOverwrite on
  !include "${PAYLOAD_FILES}"
  SetOutPath "$INSTDIR"
  File "/oname=velmora.ico" "${ICON}"

  ; A fresh identifier for this installation: the program empties its report history when the
  ; identifier differs from the one it saw last.
  System::Call 'ole32::CoCreateGuid(g .r0) i .r1'
  ${If} $1 != 0
  ${OrIf} $0 == ""
    MessageBox MB_ICONSTOP "Cannot create an installation identifier." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  ClearErrors
  FileOpen $2 "$INSTDIR\install-id" w
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "Cannot write $INSTDIR\install-id." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  FileWrite $2 "$0"
  FileClose $2

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RequireAdministrator
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all

  ; The program's Uninstall button starts this and then closes the program: give it a moment to
  ; let go of its executable.
  StrCpy $1 0
  StrCpy $2 ""
  ${Do}
    Delete "$INSTDIR\velmora.exe"
    ${IfNot} ${FileExists} "$INSTDIR\velmora.exe"
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 40
      DetailPrint "velmora.exe is still in use; it is removed at the next restart"
      Delete /REBOOTOK "$INSTDIR\velmora.exe"
      StrCpy $2 "/REBOOTOK"
      ${Break}
    ${EndIf}
    Sleep 250
  ${Loop}

  !include "${PAYLOAD_REMOVE}"
  Delete "$INSTDIR\velmora.ico"
  Delete "$INSTDIR\install-id"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  ; The program registers its start at sign-in for the user; a registration that names this
  ; installation's program would be left pointing at nothing. An upgrade keeps it.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/UPGRADE" $1
  ${If} ${Errors}
    ReadRegStr $1 HKCU "${RUN_KEY}" "${PRODUCT}"
    ${If} $1 == '"$INSTDIR\velmora.exe"'
      DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
    ${EndIf}
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Only when empty: whatever else is in the folder is not ours to delete.
  ${If} $2 == "/REBOOTOK"
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
