; The client's installer, for the current user only (no administrator rights):
;   makensis -DVERSION=0.1.0 -DDIST=build/windows/dist -DOUTFILE=tovrin-setup-0.1.0.exe installer.nsi
; Installs DIST into %LOCALAPPDATA%\Programs\Tovrin with a Start-menu shortcut, an entry in the
; user's list of installed programs and the tovrin: link scheme (the client registers the scheme
; itself at start too). The uninstaller removes all of that; the user's settings only when asked
; (silently: uninstall.exe /S /REMOVESETTINGS).
; A 64-bit installer, like the client it installs (Wine here runs 64-bit programs only).
Target amd64-unicode
!include MUI2.nsh
!include FileFunc.nsh

!define PRODUCT "Tovrin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovrin"
!define SCHEME_KEY "Software\Classes\tovrin"
; Where QSettings and the data folder of organisation "Tovrin", application "Tovrin" live.
!define SETTINGS_KEY "Software\Tovrin"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Tovrin"
SetCompressor /SOLID lzma
ManifestDPIAware true

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tovrin-desktop.exe"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Farsi"

; What an installation holds, removed file by file: the folder may have been chosen with /D=, so
; the installer never deletes it whole, only what it put there.
!macro RemoveInstalledFiles
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\qt.conf"
  RMDir /r "$INSTDIR\fonts"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\qml"
  RMDir "$INSTDIR"
!macroend

; A running client holds its program and DLLs open, and a half-replaced installation would not
; start: the program is removed first, and a running one stops the installer.
!macro StopUnlessClosed
  ClearErrors
  IfFileExists "$INSTDIR\tovrin-desktop.exe" 0 +5
    Delete "$INSTDIR\tovrin-desktop.exe"
    IfErrors 0 +3
      MessageBox MB_OK|MB_ICONEXCLAMATION "توورین باز است. آن را ببندید و دوباره امتحان کنید." /SD IDOK
      Abort
!macroend

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_FARSI} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_FARSI} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FARSI} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_FARSI} "LegalCopyright" "${PRODUCT}"

Section
  SetShellVarContext current
  !insertmacro StopUnlessClosed
  ; A new version replaces the old one whole: no file of an older layout stays behind.
  !insertmacro RemoveInstalledFiles
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tovrin-desktop.exe"

  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:Tovrin"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\tovrin-desktop.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovrin-desktop.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro StopUnlessClosed
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The scheme only while it still opens this copy: another installation may have taken it over.
  ReadRegStr $0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  StrCmp $0 '"$INSTDIR\tovrin-desktop.exe" "%1"' 0 +2
    DeleteRegKey HKCU "${SCHEME_KEY}"

  ${GetOptions} $CMDLINE "/REMOVESETTINGS" $0
  IfErrors 0 remove_settings
  IfSilent keep_settings
  MessageBox MB_YESNO|MB_DEFBUTTON2|MB_ICONQUESTION "تنظیمات شما هم پاک شود؟" IDNO keep_settings
remove_settings:
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  RMDir /r "$APPDATA\Tovrin\Tovrin"
  RMDir "$APPDATA\Tovrin"
keep_settings:
  ; The running copy's lock and its channel's secret are no settings.
  RMDir /r "$LOCALAPPDATA\Tovrin\Tovrin"
  RMDir "$LOCALAPPDATA\Tovrin"
  ; The folder last: a test (or a user) that sees it gone finds everything else gone too.
  !insertmacro RemoveInstalledFiles
SectionEnd
