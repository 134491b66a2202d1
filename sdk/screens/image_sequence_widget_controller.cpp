/*
 * Runs a strip of pictures as a small state machine, in which setState tells the listener, then
 * starts the animation for that state, and the animation's finish callback requests the next one.
 * Animations receive pointers to rect and alpha, so they move and fade the strip directly while
 * layoutItems changes the size of the same rect as pictures arrive. The create function runs init,
 * which measures a first layout with placeholders, and show has to follow before anything appears.
 * A modal strip is updated and painted through its stub window, a non-modal one through tick and
 * paint, and both paths meet in pumpAnimation and drawSequence. The ready flag gates nearly all of
 * this and drops for good on closing.
 */
#include "sdk/screens/image_sequence_widget_controller.h"

#include <algorithm>

#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/gui_controller.h"

namespace com::brightkeel::sdk::gui {

using qmt::microedition::lcdui::DImage;
using qmt::microedition::lcdui::DImagePtr;

namespace {
constexpr float kSpacingFactor = 0.05f;
constexpr float kPlaceholderWidth = 0.3f, kPlaceholderHeight = 0.2f;
constexpr float kCloseMargin = 0.5f;
constexpr int32_t kStripAnchor = 4 | 16;
constexpr int32_t kEveryLayer = -1;

// Truncates toward zero instead of rounding: 490 * 0.05 is 24.5 and gives 24.
int32_t truncatedProduct(int32_t v, float factor) { return static_cast<int32_t>(static_cast<float>(v) * factor); }

// Draws with the alpha as drawImageAlpha does: a white tint carrying the alpha.
template <class F>
void drawWithAlpha(const DGraphicsPtr& g, int32_t alpha, F&& draw) {
    // Colour and tint belong to the shared graphics object, so both are put back on the normal
    // path and on an exception; otherwise later drawing would inherit this tint.
    const uint32_t colour = g->getARGBColor();
    const bool tint = g->isImageTint();
    g->setImageTint(true);
    // The alpha fills the top byte, so it has to lie in 0 to 255: 128 gives 0x80FFFFFF, white at
    // about half opacity.
    g->setARGBColor(static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu);
    try {
        draw();
    } catch (...) {
        g->setImageTint(tint);
        g->setARGBColor(colour);
        throw;
    }
    g->setImageTint(tint);
    g->setARGBColor(colour);
}
}  // namespace

ImageSequenceWidgetControllerPtr ImageSequenceWidgetController::create(GUIController* gui,
                                                                       const lang::DObjectPtr& images,
                                                                       const Point& anchorPoint, int32_t anchor,
                                                                       const ImageSequenceSettings& settings,
                                                                       bool modal, ImageSequenceStateDelegate onState,
                                                                       ImageSequenceTapDelegate onItemTap) {
    // Held before init, which may close and report the sequence.
    const ImageSequenceWidgetControllerPtr sequence(
        new ImageSequenceWidgetController(gui, anchorPoint, anchor, settings, modal, onState, onItemTap));
    // On an empty sequence setState makes a temporary counted pointer to the controller; without
    // the one held here, its release could destroy the object while init is still running.
    sequence->init(images);
    return sequence;
}

ImageSequenceWidgetController::ImageSequenceWidgetController(GUIController* gui, const Point& anchorPoint,
                                                             int32_t anchor, const ImageSequenceSettings& settings,
                                                             bool modal, ImageSequenceStateDelegate onState,
                                                             ImageSequenceTapDelegate onItemTap)
    : WidgetController(gui),
      settings(settings),
      modal(modal),
      onState(onState),
      onItemTap(onItemTap),
      anchor(anchor),
      anchorX(anchorPoint.x),
      anchorY(anchorPoint.y) {}

// The loader goes before guiAnims, the image manager it was constructed with.
ImageSequenceWidgetController::~ImageSequenceWidgetController() {
    loader = nullptr;
    stub = nullptr;
    placeholder = nullptr;
    items.clear();
    guiAnims = nullptr;
    animation = nullptr;
}

void ImageSequenceWidgetController::init(const lang::DObjectPtr& images) {
    // Assigned directly, not through setState, so loading is not reported to the listener. It also
    // has to differ from kClosed, or the empty case below would be dropped as no change.
    state = kLoading;
    guiAnims = getGuiController()->getGuiAnims();
    area = GUIRect{0, 0, screenWidth, screenHeight};
    // A negative spacing asks for the default, 5% of the screen along the strip: a row on a 480
    // wide screen gets 24. It has to be settled before layoutItems and before animations copy the
    // settings.
    if (settings.spacing < 0)
        settings.spacing = truncatedProduct(settings.horizontal ? screenWidth : screenHeight, kSpacingFactor);
    if (auto* array = dynamic_cast<lang::DObjectArray*>(images.raw())) {
        for (int32_t i = 0; i < array->length(); ++i) {
            // Null entries and other types are dropped, so the index given to onItemTap counts the
            // kept pictures: in {A, null, B}, B is 1. Anything but an object array leaves the list
            // empty.
            if (auto* picture = dynamic_cast<AsyncImage*>(array->at(i).raw())) {
                ImageSequenceItem item;
                item.asyncImage = picture;
                items.push_back(item);
            }
        }
    }
    if (items.empty()) {
        // With ready false, later calls to show, tick or close do nothing. The listener hears 3
        // from inside this call, before the caller has its pointer.
        ready = false;
        setState(kClosed);
        return;
    }
    // Gives rect a size from pictures already loaded and placeholders, so the first animation has
    // something to work with.
    layoutItems();
    if (settings.showCloseIcon) {
        if (!guiAnims) lang::throwNullPointerException("DImageManager");
        const int32_t index = guiAnims->getAnimationIndex(lang::DStringPtr(u"icon_delete"));
        // A missing icon is tolerated: closeIcon stays -1, which the drawing and hit tests check
        // before they use closeRect.
        if (index >= 0) {
            const qmt::gamelib::DAnimationPtr icon = guiAnims->getAnimation(index);
            closeWidth = icon->width;
            closeHeight = icon->height;
            // Half the icon's width separates it from the top and right edges: a 40 wide icon on a
            // 480 wide screen gets margin 20, closeX 420 and closeY 20.
            const int32_t margin = truncatedProduct(closeWidth, kCloseMargin);
            closeX = area.width - closeWidth - margin;
            closeY = margin;
            closeIcon = index;
        }
    }
    if (settings.showLoader) {
        if (!guiAnims) lang::throwNullPointerException("DImageManager");
        const int32_t index = guiAnims->getAnimationIndex(lang::DStringPtr(u"loader"));
        if (index >= 0) {
            loader = new qmt::guilib::GUIAnimation(guiAnims, index, true);
            loaderWidth = loader->getWidth();
            loaderHeight = loader->getHeight();
        }
    }
    // Set last, so an exception above leaves a controller that ignores ticks and painting.
    ready = true;
}

// ---- the window ----

void ImageSequenceWidgetController::show() {
    // The state test makes a second show harmless: no second window is added and the appearance
    // does not restart.
    if (!ready || state != kLoading) return;
    if (modal) {
        stub = new StubWidget();
        stub->onUpdate = StubWidget::UpdateHook::bind<&ImageSequenceWidgetController::pumpAnimation>(this);
        stub->onPaint = StubWidget::PaintHook::bind<&ImageSequenceWidgetController::drawSequence>(this);
        qmt::guilib::GUIEngine::getInstance()->addWindow(stub, -1);
    }
    setState(kAppearing);
}

void ImageSequenceWidgetController::close() {
    // Starts the slide out and returns; the real teardown is in setState(kClosed), once the
    // animation reports its end. Repeated calls stop at setState's equality test.
    if (ready) setState(kDisappearing);
}

void ImageSequenceWidgetController::setPosition(const Point& p) {
    // A centred strip ignores outside positioning.
    if (settings.centred) return;
    rect.x = p.x;
    rect.y = p.y;
}

void ImageSequenceWidgetController::tick(int64_t elapsedMs) {
    if (!ready) return;
    // Repeats the layout on each tick until no picture is pending, so the strip takes its real
    // size step by step. Resuming clears the loaded flags and so sets this going again.
    if (!allLoaded()) layoutItems();
    // The animation may end and be replaced while it runs.
    if (const ImageSequenceWidgetControllerAnimationPtr running = animation) running->tick(elapsedMs);
    // A modal strip gets this call from its window's update pass; without the test it would be
    // driven from both places.
    if (!stub) pumpAnimation();
}

void ImageSequenceWidgetController::paint(const DGraphicsPtr& g) {
    if (!stub) drawSequence(g);
}

bool ImageSequenceWidgetController::containsPoint(int32_t x, int32_t y) {
    if (modal) return true;
    // The icon sits in the screen corner, usually away from the strip, so it needs its own test
    // beside rect.
    if (closeIcon >= 0 && gui::containsPoint(closeRect(), x, y)) return true;
    // During a capture each point belongs to the strip, so a drag that leaves its bounds is not
    // handed to whatever lies below.
    if (captured) return true;
    return gui::containsPoint(rect, x, y);
}

bool ImageSequenceWidgetController::pointerEvent(int32_t kind, int32_t x, int32_t y) {
    // The animation's pointer handling can end in a tap callback or a close that drops the last
    // outside reference; this one keeps the members valid until the return.
    const ImageSequenceWidgetControllerPtr self(this);
    bool consumed = false;
    if (!modal) {
        consumed = containsPoint(x, y);
        // Kind 0 starts a capture on the strip or the icon, kind 2 continues it and kind 1 ends
        // it. The ending event still counts as consumed, because consumed was worked out before
        // the flag is cleared.
        switch (kind) {
            case 1:
                if (captured) consumed = true;
                captured = false;
                break;
            case 2:
                if (captured) consumed = true;
                break;
            case 0:
                if ((closeIcon >= 0 && gui::containsPoint(closeRect(), x, y)) || gui::containsPoint(rect, x, y))
                    captured = consumed = true;
                break;
            default:
                break;
        }
    }
    // The animation sees the event even when it falls outside the strip and nothing has consumed
    // it yet.
    if (const ImageSequenceWidgetControllerAnimationPtr running = animation)
        if (running->pointer(kind, x, y)) consumed = true;
    return modal || consumed;
}

void ImageSequenceWidgetController::onPause() {
    // The loaded flags stay set, so a tick during the pause does not fetch finished pictures
    // again. Drawing and tap handling skip items whose image is null.
    for (ImageSequenceItem& item : items) item.image = nullptr;
}

void ImageSequenceWidgetController::onResume() {
    for (ImageSequenceItem& item : items) item.loaded = false;
}

void ImageSequenceWidgetController::drawSequence(const DGraphicsPtr& g) {
    if (!ready) return;
    drawItems(g);
    // The icon appears in the same state in which onSequenceTap accepts taps, not while the strip
    // slides.
    if (state == kShown) drawCloseIcon(g);
}

void ImageSequenceWidgetController::pumpAnimation() {
    if (!ready) return;
    if (const ImageSequenceWidgetControllerAnimationPtr running = animation) running->update();
}

// ---- states and animations ----

void ImageSequenceWidgetController::notifyState(int32_t value) {
    if (onState.isSet()) onState.invoke(lang::DObjectPtr(this), value);
}

// Normal order is kAppearing, kShown, kDisappearing, kClosed, each step requested by the end of
// the previous animation. Entering the current state again does nothing, so a state is not
// reported twice in a row.
void ImageSequenceWidgetController::setState(int32_t s) {
    if (s == state) return;
    // The listener or the base class's close may release the last outside reference, while the
    // code after them still touches members.
    const ImageSequenceWidgetControllerPtr self(this);
    state = s;
    switch (s) {
        case kAppearing:
            notifyState(0);
            startAnimation(ImageSequenceWidgetControllerAnimationPtr(new AppearAnimation()), kShown);
            break;
        case kShown:
            notifyState(1);
            startAnimation(ImageSequenceWidgetControllerAnimationPtr(new TouchController()), kDisappearing);
            break;
        case kDisappearing:
            notifyState(2);
            startAnimation(ImageSequenceWidgetControllerAnimationPtr(new DisappearAnimation()), kClosed);
            break;
        case kClosed:
            if (stub) {
                // The local pointer keeps the window alive through removal and disposal after the
                // member has been cleared.
                const lang::DPtr<StubWidget> window = stub;
                stub = nullptr;
                qmt::guilib::GUIEngine::getInstance()->removeWindow(window);
                window->dispose();
            }
            // Qualified on purpose: the override in this class would see ready still set and start
            // the slide out again.
            WidgetController::close();
            ready = false;
            notifyState(3);
            break;
        default:
            break;
    }
}

void ImageSequenceWidgetController::startAnimation(const ImageSequenceWidgetControllerAnimationPtr& next,
                                                   int32_t nextState) {
    ImageSequenceAnimationContext context;
    // The animation works on the controller's own rect and alpha, while area, anchor and settings
    // are copies. Alpha starts at 0 and is not assigned in this class, so the strip's visibility
    // depends on the animation writing it.
    context.rectRef = &rect;
    context.alphaRef = &alpha;
    context.area = area;
    context.anchor = anchor;
    context.anchorX = anchorX;
    context.anchorY = anchorY;
    context.settings = settings;
    context.nextState = nextState;
    context.onTap = SequenceTapDelegate::bind<&ImageSequenceWidgetController::onSequenceTap>(this);
    context.onFinished = SequenceFinishDelegate::bind<&ImageSequenceWidgetController::onAnimationFinished>(this);
    if (!ready) return;
    next->init(context);
    animation = next;
}

void ImageSequenceWidgetController::onAnimationFinished(int32_t nextState) {
    if (nextState != 0)
        setState(nextState);
    else
        close();
}

void ImageSequenceWidgetController::onSequenceTap(int32_t x, int32_t y) {
    if (!ready || state != kShown || !onItemTap.isSet()) return;
    // Tested before the pictures, so where the icon overlaps one, the tap closes.
    if (settings.showCloseIcon && closeIcon >= 0 && gui::containsPoint(closeRect(), x, y)) return close();
    if (!gui::containsPoint(rect, x, y)) return;
    for (size_t i = 0; i < items.size(); ++i) {
        const ImageSequenceItem& item = items[i];
        // Placeholders take no taps, whether the picture is still pending or has failed.
        if (!item.image || item.placeholder) continue;
        // Item positions are relative to the strip, taps to the screen. With rect.x 100 and item.x
        // 24, a tap at x 130 reaches the delegate as 6 within the picture.
        const GUIRect at{rect.x + item.x, rect.y + item.y, item.width, item.height};
        if (gui::containsPoint(at, x, y))
            onItemTap.invoke(lang::DObjectPtr(this), static_cast<int32_t>(i), Point{x - at.x, y - at.y});
    }
}

// ---- pictures and layout ----

bool ImageSequenceWidgetController::allLoaded() const {
    // A failed picture also counts as loaded, so one broken download does not keep the layout
    // running.
    return std::all_of(items.begin(), items.end(), [](const ImageSequenceItem& item) { return item.loaded; });
}

const DImagePtr& ImageSequenceWidgetController::makePlaceholder() {
    if (!placeholder) {
        // The size is 30% by 20% of the screen, 144 by 160 on 480 by 800, filled with black at
        // alpha 0x66, about 40%. It is built once and reused.
        const int32_t w = truncatedProduct(area.width, kPlaceholderWidth),
                      h = truncatedProduct(area.height, kPlaceholderHeight);
        const lang::DintArrayPtr pixels(new lang::DintArray(w * h));
        std::fill_n(pixels->data(), std::max(0, w * h), kPlaceholderColour);
        placeholder = DImage::createRGBImage(pixels, w, h, true);
    }
    return placeholder;
}

void ImageSequenceWidgetController::layoutItems() {
    const bool row = settings.horizontal;
    const int32_t spacing = settings.spacing;
    const bool spaced = items.size() >= 2;
    Point pos;
    // Two or more pictures also get the spacing before the first and after the last. In a row with
    // spacing 24 and widths 100 and 200, x becomes 24 and 148 and the total width 372; a single
    // picture gets no margin.
    if (spaced) (row ? pos.x : pos.y) = spacing;
    for (ImageSequenceItem& item : items) {
        if (!item.loaded) {
            if (item.asyncImage->isLoaded()) {
                item.image = item.asyncImage->getImage();
                item.loaded = true;
                item.placeholder = false;
            } else if (item.asyncImage->isFailed()) {
                // A failure is final: loaded is set as well, so the item is not polled again and
                // gets no loader on top.
                item.image = makePlaceholder();
                item.loaded = item.placeholder = true;
            } else if (!item.image) {
                item.image = makePlaceholder();
                item.placeholder = true;
            }
        }
        const int32_t w = item.image ? item.image->getWidth() : 0, h = item.image ? item.image->getHeight() : 0;
        item.x = pos.x;
        item.y = pos.y;
        item.width = w;
        item.height = h;
        if (row) {
            rect.width = pos.x + w;
            // The cross size starts from the previous pass, so it can grow but does not shrink,
            // whereas the length is worked out anew.
            rect.height = std::max(rect.height, h);
            pos.x += w + spacing;
        } else {
            rect.height = pos.y + h;
            rect.width = std::max(rect.width, w);
            pos.y += h + spacing;
        }
    }
    // A second pass, because the widest or tallest picture is known only after all are measured.
    // In a column 200 wide, a picture 100 wide moves to x 50 with anchor bit 1, to 100 with bit 8,
    // and otherwise stays at 0.
    for (ImageSequenceItem& item : items) {
        if (!item.image) continue;
        if (!row && item.width < rect.width) {
            if (anchor & 1)
                item.x = (rect.width - item.width) / 2;
            else if (anchor & 8)
                item.x = rect.width - item.width;
        } else if (row && item.height < rect.height) {
            if (anchor & (2 | 64))
                item.y = (rect.height - item.height) / 2;
            else if (anchor & 32)
                item.y = rect.height - item.height;
        }
    }
    // Has to follow the first loop, which overwrites the length for each item.
    if (spaced) (row ? rect.width : rect.height) += spacing;
}

// ---- drawing ----

void ImageSequenceWidgetController::drawItems(const DGraphicsPtr& g) {
    if (!intersects(rect, area)) return;
    bool loaderDrawn = false;
    int32_t nextFrame = 0;
    for (const ImageSequenceItem& item : items) {
        if (!item.image) continue;
        const int32_t px = rect.x + item.x, py = rect.y + item.y;
        g->drawImageAlpha(item.image, px, py, alpha, kStripAnchor, 0, nullptr);
        // The loader marks items still waiting; a failed one shows the bare placeholder.
        if (item.loaded || !loader) continue;
        // Centres the loader on the item: px 100, width 144 and a 40 wide loader give 152.
        const int32_t lx = px + item.width / 2 - loaderWidth / 2, ly = py + item.height / 2 - loaderHeight / 2;
        drawWithAlpha(g, alpha, [&] { nextFrame = loader->draw(g, lx, ly, false, 0, 0); });
        loaderDrawn = true;
    }
    // The frame advances once per paint, after the loop, so several waiting pictures show the same
    // frame and do not speed the loader up.
    if (loaderDrawn) loader->setFrame(nextFrame);
}

void ImageSequenceWidgetController::drawCloseIcon(const DGraphicsPtr& g) {
    if (!settings.showCloseIcon || closeIcon < 0) return;
    drawWithAlpha(g, alpha,
                  [&] { guiAnims->drawAnimationByIndex(g, closeIcon, closeX, closeY, 0, kEveryLayer, 0, 0); });
}

}  // namespace com::brightkeel::sdk::gui
