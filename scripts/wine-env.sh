# Sourced: sets up Wine for the Windows build in folder $1 (default build/mingw): its own fresh
# prefix (made once) with the null graphics driver for headless windows, no debug output, the
# folders of the DLLs the programs load on WINEPATH, and one persistent server.
#   source scripts/wine-env.sh build/mingw && ctest --test-dir build/mingw
zuv_build=$(cd "${1:-build/mingw}" && pwd)
zuv_wine=/usr/lib/wine
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$zuv_build/wineprefix WINESERVER=$zuv_wine/wineserver64
if [[ ! -f $WINEPREFIX/.zuv-ready ]]; then
  rm -rf "$WINEPREFIX"
  "$zuv_wine/wine64" wineboot --init >/dev/null 2>&1
  "$zuv_wine/wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  "$WINESERVER" -w
  touch "$WINEPREFIX/.zuv-ready"
fi
zuv_gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPATH="$zuv_build;$ZUV_WIN_DEPS/bin;$ZUV_WIN_DEPS/lib;$zuv_gcc_dlls;/usr/x86_64-w64-mingw32/lib"
"$WINESERVER" -p
# Start Wine's own services now, away from any caller's pipes: started by a test program, they
# would keep its output pipe open and CTest would wait for them until its time limit.
"$zuv_wine/wine64" cmd /c exit </dev/null >/dev/null 2>&1
# Wine's desktop program (explorer) is started by the first program that uses a window and
# ends a second after the last program has left the desktop; started by a test, it too keeps
# the test's output pipe open. So one idle program stays on the desktop while the server
# runs (cmd waiting for a key on a FIFO it holds open itself), and the desktop starts here.
zuv_keeper=$WINEPREFIX/.zuv-keeper
if ! { [[ -f $zuv_keeper.pid ]] && grep -qa start.exe "/proc/$(cat "$zuv_keeper.pid")/cmdline" 2>/dev/null; }; then
  rm -f "$zuv_keeper.fifo" && mkfifo "$zuv_keeper.fifo"
  "$zuv_wine/wine64" cmd /c pause <>"$zuv_keeper.fifo" >/dev/null 2>&1 &
  echo $! >"$zuv_keeper.pid"
  "$zuv_wine/wine64" explorer /desktop </dev/null >/dev/null 2>&1 &
  for _ in $(seq 100); do
    pgrep -f 'explorer.exe /desktop' >/dev/null && break
    sleep 0.1
  done
fi
unset zuv_build zuv_wine zuv_gcc_dlls zuv_keeper
