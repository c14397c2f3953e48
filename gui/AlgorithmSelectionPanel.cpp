/*
 * A hexagon tile that moves between a resting offset of 0.14 and a raised offset of 0 (fractions
 * of its height) on a 30 ms timer. Mouse entry and selection raise it. Mouse exit lowers it unless
 * it is selected, and sinkToRest lowers it too. Painting, hit testing and the name's position all
 * follow the current offset, and clicks on the tile-sized invisible button go to the selector's
 * onChoose.
 */
#include "AlgorithmSelectionPanel.h"

#include "AlgorithmSelector.h"

AlgorithmSelectionPanel::AlgorithmSelectionPanel (AlgorithmSelector& owner, ReverbAlgorithm shown)
    : selector (owner), algorithm (shown),
      letteringColour (generalColors.categoryLettering),
      selectedLetteringColour (generalColors.white),
      dormantColour (generalColors.backgroundAlgoSelDormant)
{
    // The look-and-feel that draws nothing is set on the tile, and the child button, which has
    // none of its own, inherits it.
    setLookAndFeel (&hexLookAndFeel);
    button.addListener (this);
    // The button covers the whole tile and so receives the mouse; listening to its mouse events is
    // what makes mouseEnter and mouseExit here fire.
    button.addMouseListener (this, false);
    addAndMakeVisible (button);
}

AlgorithmSelectionPanel::~AlgorithmSelectionPanel()
{
    stopTimer();
    button.removeListener (this);
    button.removeMouseListener (this);
    // Cleared in the body because the member hexLookAndFeel is destroyed before the Component base
    // that refers to it.
    setLookAndFeel (nullptr);
}

void AlgorithmSelectionPanel::startAnimation()
{
    startTimer (juce::jmax (1, frameIntervalMs));
}

void AlgorithmSelectionPanel::mouseEnter (const juce::MouseEvent&)
{
    targetOffset = raisedOffset;
    startAnimation();
}

void AlgorithmSelectionPanel::mouseExit (const juce::MouseEvent&)
{
    if (selected)
        return;

    targetOffset = restingOffset;
    startAnimation();
}

void AlgorithmSelectionPanel::timerCallback()
{
    // The offset keeps stepping while it is still short of the target in the direction it has been
    // moving. Once a step meets or passes the target, both offsets snap to it and the timer stops.
    // offsetStep is -0.14 / (200 × 30 / 1000) ≈ -0.0233, so a full rise from 0.14 takes about six
    // 30 ms ticks.
    const auto c = currentOffset, t = targetOffset, p = previousOffset;

    if ((c >= t && p > t) || (t >= c && t > p))
    {
        previousOffset = c;
        // offsetStep is negative, so subtracting it raises the value toward a larger target and
        // adding it lowers the value toward a smaller one.
        currentOffset = c < t ? c - offsetStep : c + offsetStep;
        repaint();
    }
    else
    {
        currentOffset = previousOffset = t;
        repaint();
        stopTimer();
    }
}

void AlgorithmSelectionPanel::sinkToRest()
{
    targetOffset = restingOffset;
    startAnimation();
    // Cleared after the animation starts; repaints from then on use the dormant colour, and
    // mouseExit can lower the tile again.
    selected = false;
}

void AlgorithmSelectionPanel::select (bool gradually)
{
    selected = true;

    if (gradually)
    {
        targetOffset = raisedOffset;
        startAnimation();
        return;
    }

    // No timer here: the offset jumps and a single repaint shows it.
    currentOffset = targetOffset = raisedOffset;
    repaint();
}

void AlgorithmSelectionPanel::resized()
{
    button.setBounds (getLocalBounds());
}

juce::Path AlgorithmSelectionPanel::tileHexagon() const
{
    return tileHexagonAt (currentOffset);
}

bool AlgorithmSelectionPanel::hitTest (int x, int y)
{
    // Tests the pixel's centre against the hexagon at both of its end positions.
    const auto point = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f);
    return tileHexagonAt (restingOffset).contains (point) || tileHexagonAt (raisedOffset).contains (point);
}

juce::Path AlgorithmSelectionPanel::tileHexagonAt (float offset) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // r is the inner radius of a hexagon 93% of the tile's width, and outer is its circumradius;
    // the offset moves the hexagon by whole pixels only.
    const auto r = tileScale * w * 0.5f;
    const auto outer = r / 0.8660254f;
    const auto dy = (float) (int) (offset * h);
    const auto x0 = (1.0f - tileScale) * w * 0.5f;
    // tileRadiusFactor is 1/0.8660254, so the two quarter terms add up to 0.5 × outer and the top
    // vertex lands exactly at the margin plus dy. For a 100 × 116 tile at rest: r = 46.5, outer ≈
    // 53.7, dy = 16.
    const auto y0 = (1.0f - tileScale) * h * 0.5f + dy + 0.25f * tileRadiusFactor * r + 0.25f * outer;

    juce::Path p;
    p.startNewSubPath (x0, y0);
    p.lineTo (x0 + r, y0 - 0.5f * outer);
    p.lineTo (x0 + 2.0f * r, y0);
    p.lineTo (x0 + 2.0f * r, y0 + outer);
    p.lineTo (x0 + r, y0 + 1.5f * outer);
    p.lineTo (x0, y0 + outer);
    p.closeSubPath();
    return p;
}

void AlgorithmSelectionPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    if (selected)
    {
        // The gradient runs diagonally across the middle half of the tile, from the top-left to
        // the bottom-right of that area.
        const auto area = getLocalBounds().reduced (w / 4, h / 4).toFloat();
        g.setGradientFill (juce::ColourGradient (gradientStartColour, area.getTopLeft(), gradientEndColour, area.getBottomRight(), false));
    }
    else
    {
        g.setColour (dormantColour);
    }

    g.fillPath (tileHexagon());

    nameFont.setBold (true);
    // The font height scales with the tile, using integer division: 13 px for an 84 px tall tile.
    g.setFont (nameFont.withHeight ((float) (13 * h / 84)));
    g.setColour (selected ? selectedLetteringColour : letteringColour);
    const auto dy = (int) (currentOffset * (float) h);
    // The name is centred in the top 8/14 of the tile (h − 6h/14), moved down by the same offset
    // as the hexagon.
    g.drawText (algorithmName, juce::Rectangle<int> (0, dy, w, h - juce::jmin (h, 6 * h / 14)), juce::Justification::centred, true);
}

void AlgorithmSelectionPanel::buttonClicked (juce::Button* clicked)
{
    // Only reports the choice; the tile does not select itself here.
    if (clicked == &button && selector.onChoose != nullptr)
        selector.onChoose (algorithm);
}
