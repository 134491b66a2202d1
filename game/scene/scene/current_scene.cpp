#include "game/scene/scene/current_scene.h"

#include "game/scene/saga/saga_log.h"

namespace {

CScene* g_current = nullptr;
CStoryScreen* g_screen = nullptr;
std::string g_sceneText, g_outcomeText;

void AppendWithSpace(std::string& to, const std::string& text) {
    if (!to.empty() && to.back() == '\0') to.pop_back();
    if (!to.empty() && to.back() != '\n') to += ' ';
    to += text;
}

}  // namespace

int32_t CurrentSceneNumber = 0;
CScene* CurrentScene() { return g_current; }
void SetStoryScreen(CStoryScreen* screen) { g_screen = screen; }

void CScene::SetState(uint32_t state) {
    state_ = state;
    if (g_screen) g_screen->newChoice(state);
}

void CResponseList::Reset() {
    activeCount_ = 0;
    count_ = 0;
    for (CResponse& r : records_) r = CResponse{};
}

CResponse* CResponseList::FindResponse(int number) {
    if (number == 0) return nullptr;
    for (int k = 0; k < count_; ++k)
        if (records_[k].number == number) return &records_[k];
    return nullptr;
}

CResponse* CResponseList::Append() { return count_ < kCapacity ? &records_[count_++] : nullptr; }

int CResponseList::ActiveCount() {
    activeCount_ = 0;
    for (int k = 0; k < count_; ++k) activeCount_ += records_[k].active ? 1 : 0;
    return activeCount_;
}

CResponse* CResponseList::NthActiveResponse(int k) {
    for (int n = 0; n < count_; ++n)
        if (records_[n].active && --k == 0) return &records_[n];
    return nullptr;
}

int CResponseList::ActiveOrdinalOf(int number) {
    const CResponse* r = FindResponse(number);
    if (!r || !r->active) return 0;
    int ordinal = 0;
    for (int n = 0; n < count_; ++n) {
        ordinal += records_[n].active ? 1 : 0;
        if (&records_[n] == r) return ordinal;
    }
    return 0;
}

void CAdviceTable::Reset() {
    clearBeforeNextAdd_ = 0;
    count_ = 0;
    for (CAdviceRecord& r : records_) r = CAdviceRecord{};
}

CAdviceRecord* CAdviceTable::Append() {
    if (clearBeforeNextAdd_) Reset();
    return count_ < kCapacity ? &records_[count_++] : nullptr;
}

CScene::CScene() : code_(new uint16_t[kSceneCodeWords]()) {
    responses.Reset();
    advice.Reset();
    interpreter_.SetCode(code_.get(), kSceneCodeWords);
    interpreter_.SetScene(this);
    if (!g_current) g_current = this;
}

CScene::~CScene() {
    if (g_current == this) g_current = nullptr;
}

void CScene::AppendSceneText(const std::string& text) {
    if (outputBits_ & 2) AppendWithSpace(g_sceneText, text);
    if (outputBits_ & 1) AppendWithSpace(g_outcomeText, text);
}

void CScene::AppendToSaga(const std::string& text) { SagaAppend(ScriptGameDate / 11, text); }

const char* CScene::SceneText() { return g_sceneText.empty() ? "No Scene Text" : g_sceneText.c_str(); }
const char* CScene::ResponseText() { return g_outcomeText.c_str(); }

void CScene::ClearTexts() {
    g_sceneText.clear();
    g_outcomeText.clear();
}
