#!/usr/bin/env bash
# Installs the built VST3, LV2 and CLAP for the current user, where Linux hosts look for them.
set -euo pipefail

build="${1:-build}"
artefacts="$build/VESKA2Reverb_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
clap_dir="$HOME/.clap"

mkdir -p "$vst3_dir" "$lv2_dir" "$clap_dir"
rm -rf "$vst3_dir/VESKA2 Reverb.vst3" "$lv2_dir/VESKA2 Reverb.lv2" "$clap_dir/VESKA2 Reverb.clap"
cp -R "$artefacts/VST3/VESKA2 Reverb.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/VESKA2 Reverb.lv2" "$lv2_dir/"
cp "$artefacts/CLAP/VESKA2 Reverb.clap" "$clap_dir/"

echo "Installed:"
echo "  VST3        $vst3_dir/VESKA2 Reverb.vst3"
echo "  LV2         $lv2_dir/VESKA2 Reverb.lv2"
echo "  CLAP        $clap_dir/VESKA2 Reverb.clap"
echo "  Standalone  $artefacts/Standalone/VESKA2 Reverb (run it from there)"
