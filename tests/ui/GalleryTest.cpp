// Writes the UI kit gallery next to the test output, so a person can judge the look in one
// picture after every run.

// The gallery is a tool of its own; its renderer is built in here too, so that every test run
// writes the picture.
#include "tools/gallery/Gallery.cpp"

#include "UiTestSupport.h"

TEST (UiGallery, RendersAndIsWrittenToTheTestOutput)
{
    const auto image = gallery::render (1.0f);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1000);
    EXPECT_EQ (image.getHeight(), 760);
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 255); // the plate is opaque

    const juce::File out = juce::File (VESKA_TEST_OUTPUT_DIR).getChildFile ("ui-gallery.png");
    ASSERT_TRUE (out.getParentDirectory().createDirectory());
    out.deleteFile();
    {
        juce::FileOutputStream stream (out);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
    RecordProperty ("gallery", out.getFullPathName().toStdString());
    EXPECT_GT (out.getSize(), 10000);
}
