#!/usr/bin/env bash
# Builds the plug-in and the stand-alone program, installs the VST3 bundle to ~/.vst3
# and starts the stand-alone program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build -j "$(nproc)" --target TesselQuillon_VST3 TesselQuillon_Standalone

artefacts=build/TesselQuillon_artefacts/Release
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/TesselQuillon.vst3"
cp -R "$artefacts/VST3/TesselQuillon.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/TesselQuillon.vst3"

exec "$artefacts/Standalone/TesselQuillon"
