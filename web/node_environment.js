// Put before the headless commands' module (--pre-js): under node they run on the real file
// system, so they read the caller's environment as the native build does ($XDG_CACHE_HOME for
// the navigation meshes, $HOME, the crash drill's variable). Without this the module sees only
// the toolchain's stand-in environment (HOME=/home/web_user and nothing else).
Module["preRun"] = [].concat(Module["preRun"] || [], () => Object.assign(ENV, process.env));
