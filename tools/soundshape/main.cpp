// sound_shape loop TUNE.mid IN.wav OUT.wav: the tune cut at its last note's end, what sounds
//   past it folded onto its beginning, so that it loops without a gap;
// sound_shape once IN.wav OUT.wav: the tune cut where its sound has died away;
// sound_shape effect IN.wav OUT.wav: the effect faded in and out.
// Each refuses (exit status 1, OUT not written) a result that would be heard as a gap or a
// click.
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/soundshape/soundshape.h"

namespace {

bool ReadFile(const std::string& path, soundshape::Bytes* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

int Fail(const std::string& path, const std::string& why) {
    std::cerr << path << ": " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    const int files = kind == "loop" ? 3 : 2;
    if ((kind != "loop" && kind != "once" && kind != "effect") || argc != 2 + files) {
        std::cerr << "usage: sound_shape loop TUNE.mid IN.wav OUT.wav | once IN.wav OUT.wav | effect IN.wav OUT.wav\n";
        return 2;
    }
    const std::string in = argv[argc - 2], out = argv[argc - 1];
    soundshape::Bytes bytes;
    soundshape::Sound sound;
    std::string error;
    if (!ReadFile(in, &bytes)) return Fail(in, "cannot be read");
    if (!soundshape::ReadWav(bytes, &sound, &error)) return Fail(in, error);
    if (kind == "loop") {
        const std::string midi = argv[2];
        double seconds = 0;
        if (!ReadFile(midi, &bytes)) return Fail(midi, "cannot be read");
        if (!soundshape::MidiEndSeconds(bytes, &seconds, &error)) return Fail(midi, error);
        soundshape::Loop(&sound, std::llround(seconds * sound.rate));
    } else if (kind == "once") {
        soundshape::TrimSilentEnd(&sound);
    } else {
        soundshape::Fade(&sound, soundshape::kFadeInSeconds, soundshape::kFadeOutSeconds);
    }
    error = kind == "effect" ? soundshape::CheckEffect(sound) : soundshape::CheckTune(sound);
    if (!error.empty()) return Fail(in, error);
    const soundshape::Bytes wav = soundshape::WriteWav(sound);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    if (!file) return Fail(out, "cannot be written");
    return 0;
}
