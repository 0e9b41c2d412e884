; SPDX-License-Identifier: AGPL-3.0-or-later
; SPDX-FileCopyrightText: 2026 Varno
; The Windows installer of Brineflux, made by scripts/make-windows-installer.sh with Debian's NSIS
; (makensis) from a staged tree of the Windows build:
;
;   makensis -DVERSION=1.0.0 -DSTAGE=<staged tree> -DFILES=<files.nsh> -DSIZE_KB=<size>
;            -DOUTFILE=<installer.exe> Brineflux.nsi
;
; It installs, for every user of the machine:
;   C:\Program Files\Common Files\VST3\Brineflux.vst3\      the VST3 bundle, where hosts look
;   C:\Program Files\Brineflux\                             Brineflux.exe, brineflux-render.exe,
;                                                           LICENSE.txt, THIRD-PARTY-LICENSES.txt
;                                                           and the uninstaller
;   C:\ProgramData\VST3 Presets\Varno\Brineflux\            the factory .vstpreset files
;   the Start menu's Brineflux entry, and Brineflux under Add/Remove Programs.
;
; A 64-bit installer (NSIS's amd64 stub): the programs are Windows x64 ones, and a 64-bit installer
; sees the 64-bit Program Files and registry without redirection. The uninstaller removes exactly
; what the installer put there, and each folder it made once it is empty.
; FILES (files.nsh, written by the script) lists the preset files, to install and remove them by name.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; No file times stored: the same staged files make the same installer.
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"

!ifndef VERSION | STAGE | OUTFILE | FILES | SIZE_KB
  !error "define VERSION, STAGE, FILES, SIZE_KB and OUTFILE (scripts/make-windows-installer.sh does)"
!endif
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brineflux"
!define VST3_DIR "$COMMONFILES64\VST3"
!define PRESETS_ROOT "$APPDATA\VST3 Presets"

Name "Brineflux"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brineflux"
BrandingText "Brineflux ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Brineflux"
VIAddVersionKey /LANG=1033 "CompanyName" "Varno"
VIAddVersionKey /LANG=1033 "FileDescription" "Brineflux installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "2026 Varno, AGPL-3.0-or-later"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Brineflux is free software under the GNU Affero General Public License, version 3 or later."
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "Brineflux needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Brineflux" SecMain
  SectionIn RO

  SetOutPath "$INSTDIR"
  File "${STAGE}\Brineflux.exe"
  File "${STAGE}\brineflux-render.exe"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\THIRD-PARTY-LICENSES.txt"

  SetOutPath "${VST3_DIR}\Brineflux.vst3\Contents\x86_64-win"
  File "${STAGE}\Brineflux.vst3\Contents\x86_64-win\Brineflux.vst3"
  SetOutPath "${VST3_DIR}\Brineflux.vst3\Contents\Resources"
  File "${STAGE}\Brineflux.vst3\Contents\Resources\moduleinfo.json"

  SetOutPath "${PRESETS_ROOT}\Varno\Brineflux"
  !insertmacro BRINEFLUX_INSTALL_PRESETS

  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Brineflux.lnk" "$INSTDIR\Brineflux.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brineflux"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Varno"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brineflux.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Brineflux.lnk"

  Delete "${VST3_DIR}\Brineflux.vst3\Contents\x86_64-win\Brineflux.vst3"
  Delete "${VST3_DIR}\Brineflux.vst3\Contents\Resources\moduleinfo.json"
  RMDir "${VST3_DIR}\Brineflux.vst3\Contents\x86_64-win"
  RMDir "${VST3_DIR}\Brineflux.vst3\Contents\Resources"
  RMDir "${VST3_DIR}\Brineflux.vst3\Contents"
  RMDir "${VST3_DIR}\Brineflux.vst3"
  ; The shared folders only when nothing else is in them.
  RMDir "${VST3_DIR}"

  !insertmacro BRINEFLUX_REMOVE_PRESETS
  RMDir "${PRESETS_ROOT}\Varno\Brineflux"
  RMDir "${PRESETS_ROOT}\Varno"
  RMDir "${PRESETS_ROOT}"

  Delete "$INSTDIR\Brineflux.exe"
  Delete "$INSTDIR\brineflux-render.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-LICENSES.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
