@echo off
rem The tools on the demo boards in the demo folder beside this file. Each
rem board is copied to a new folder under %TEMP%, where xfsetup creates its
rem history XFRATE.DAT from answers in a file and xfrate rates its caller
rem logs; the folder is left there to look at. A key goes on to each next
rem step; with its input redirected the demo runs straight through.
rem
rem No blocks in parentheses here, nor an unquoted folder name in an "if": a
rem name with a ")" in it (C:\Program Files (x86)) would end them early.
setlocal
set "tools=%~dp0"
set "demo=%~dp0demo"
set "step=finding the tools"
if not exist "%tools%xfrate.exe" goto failed
if not exist "%tools%xfsetup.exe" goto failed
if not exist "%demo%\board\XFRATE.CFG" goto failed

set "step=copying the demo board"
set "work=%TEMP%\xfrate-demo-%RANDOM%%RANDOM%"
if exist "%work%" goto failed
xcopy "%demo%\board" "%work%" /e /i /q /y >nul
if errorlevel 1 goto failed
pushd "%work%"
if errorlevel 1 goto failed
set "pushed=1"
rem The configuration names the host's files as the board's DOS side sees
rem them, C:\BBS\MAIN\...; the demo's drive C: is its folder drive-c.
set "XFRATE_DRIVE_C=%work%\drive-c"

echo.
echo === The demo board is copied to %work%
echo     XFRATE.CFG names the protocol file and the three nodes' caller logs:
type XFRATE.CFG
echo     XFRATE_DRIVE_C=%XFRATE_DRIVE_C%
echo     says which folder stands for the board's drive C:.
echo.
echo === Next: xfsetup creates XFRATE.DAT; its answers Y, 05-06-91, Y come from
echo     the file setup-answers.txt.
pause
set "step=xfsetup"
>setup-answers.txt echo Y
>>setup-answers.txt echo 05-06-91
>>setup-answers.txt echo Y
"%tools%xfsetup.exe" <setup-answers.txt
if errorlevel 1 goto failed
if not exist XFRATE.DAT goto failed

echo.
echo === Next: xfrate, first run: the day's logs of nodes 1 to 3.
pause
set "step=xfrate's first run"
"%tools%xfrate.exe"
if errorlevel 1 goto failed

echo.
echo === Next: the board's nightly event has started new caller logs (copied
echo     from demo\next-day). Best rates from the first run stay; new bests
echo     replace them, and the report now runs to the new day.
pause
set "step=copying the next day's logs"
copy /y "%demo%\next-day\CALLER*" drive-c\BBS\MAIN\ >nul
if errorlevel 1 goto failed
set "step=xfrate's second run"
"%tools%xfrate.exe"
if errorlevel 1 goto failed

echo.
echo === Next: a board of today, in the folder telnet-board. Node 1 reaches its
echo     callers through a PC emulator's modem, which logs 57600; node 2 is a
echo     V.34 modem. Its XFRATE.SPD names the board's speed columns, a speed and
echo     its cap a line:
set "step=copying the second board"
xcopy "%demo%\telnet-board" telnet-board /e /i /q /y >nul
if errorlevel 1 goto failed
cd telnet-board
if errorlevel 1 goto failed
set "XFRATE_DRIVE_C=%work%\telnet-board\drive-c"
type XFRATE.SPD
echo     xfsetup creates its XFRATE.DAT, which records the columns; answers: Y,
echo     02-10-25, Y.
pause
set "step=xfsetup on the second board"
>setup-answers.txt echo Y
>>setup-answers.txt echo 02-10-25
>>setup-answers.txt echo Y
"%tools%xfsetup.exe" <setup-answers.txt
if errorlevel 1 goto failed
if not exist XFRATE.DAT goto failed

echo.
echo === Next: xfrate on the board of today.
pause
set "step=xfrate on the second board"
"%tools%xfrate.exe"
if errorlevel 1 goto failed

echo.
echo === Next: a board of the modern host, in the folder modern-board. Its callers
echo     come by telnet, with no modem speed; the host logs each file in
echo     bbs\transfer.log, which XFRATE.CFG names where a caller log goes:
set "step=copying the third board"
cd ..
xcopy "%demo%\modern-board" modern-board /e /i /q /y >nul
if errorlevel 1 goto failed
cd modern-board
if errorlevel 1 goto failed
set "XFRATE_DRIVE_C="
type XFRATE.CFG
echo     The letters-only label in its XFRATE.SPD names the column for them:
type XFRATE.SPD
echo     xfsetup creates its XFRATE.DAT; answers: Y, 09-01-26, Y.
pause
set "step=xfsetup on the third board"
>setup-answers.txt echo Y
>>setup-answers.txt echo 09-01-26
>>setup-answers.txt echo Y
"%tools%xfsetup.exe" <setup-answers.txt
if errorlevel 1 goto failed
if not exist XFRATE.DAT goto failed

echo.
echo === Next: xfrate on the modern host's board.
pause
set "step=xfrate on the third board"
"%tools%xfrate.exe"
if errorlevel 1 goto failed

popd
echo.
echo === Done. The demo boards are left in %work%
echo     with the second board in its folder telnet-board and the third in
echo     modern-board. Remove the folder when done.
pause
exit /b 0

:failed
set "status=%errorlevel%"
echo.
echo demo.bat: %step% failed.
if not "%status%"=="0" echo     Its exit status is %status%.
if defined pushed popd
if not defined work goto end_failed
echo     The demo folder is %work%
:end_failed
pause
exit /b 1
