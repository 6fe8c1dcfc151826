// veska-gallery OUT.png [SCALE]: writes the UI kit gallery, for judging the look in one picture.

#include "tools/gallery/Gallery.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: veska-gallery OUT.png [SCALE]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const float scale = argc > 2 ? juce::String (argv[2]).getFloatValue() : 1.0f;
    // Text that isn't a number parses as 0 and is refused here. The test is a negated range so
    // that NaN, which fails every comparison, is refused as well.
    if (! (scale > 0.0f && scale <= 4.0f))
    {
        std::cerr << "veska-gallery: scale must be above 0 and at most 4\n";
        return 2;
    }

    const auto image = gallery::render (scale);
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    // An output stream opened on an existing file starts at its end, so the old picture must go
    // first or the new one would be appended to it.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "veska-gallery: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
