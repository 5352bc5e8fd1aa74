# Shared by the set-up, run and test scripts: where the font package is cached.
VU_FONT_CACHE="${VU_FONT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vuclient-fonts}"
export VU_FONT_CACHE
VU_JOBS="${VU_JOBS:-$(nproc)}"
