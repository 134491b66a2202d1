/*
 * Picks the one network a set works with and remembers it in the properties by its type id.
 * getActiveSubNetwork turns that id back into a member, or adopts a sole member. selectSubNetworks
 * answers at once from the active member or a logged-in one, and otherwise starts a
 * UserSelectAction, which runs from the choice through the login to storing the id. The observer
 * gets a member list with a ResultState, and it is the state that tells a cancelled choice from a
 * failed or impossible one.
 */
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/screens/sdk_buttons.h"
#include "sdk/socialnetwork/actions/action.h"
#include "sdk/socialnetwork/sub_network_set.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DObjectPtr;
using lang::DStringPtr;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

namespace {

ResultStatePtr choiceState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

// A null network gives an empty list, not null.
DVectorPtr memberList(const ISubNetworkPtr& network) {
    const DVectorPtr list(new DVector());
    if (network) list->addElement(DObjectPtr(network));
    return list;
}

// The id is read from the properties on each call, so a choice stored by UserSelectAction shows at
// the next lookup.
ISubNetworkTypePtr activeTypeIn(const PropertiesManagerPtr& properties) {
    return ISubNetworkTypePtr(
        SubNetworkType::findById(properties->getString(DStringPtr(ExclusiveSubNetworkSet::kActiveTypeKey))));
}

// Lets the player pick the network for an operation when none is active or logged in: the
// candidates are the members with the operation's feature; the picked one is logged in and
// becomes active. Its observer is the waiting selection.
class UserSelectAction final : public BaseAction<DVectorPtr> {
public:
    UserSelectAction(const SelectionObserver& observer, ExclusiveSubNetworkSet* set,
                     const PropertiesManagerPtr& properties, int32_t feature)
        // The icon stays up while the player chooses; a failure is shown by the waiting action.
        : BaseAction(observer, ActionParams(true, false), nullptr, nullptr),
          subNetworkSet(set),
          properties(properties),
          feature(feature) {
        name = DStringPtr(u"UserSelectAction");
    }
    ~UserSelectAction() override {
        chosen = nullptr;
        candidates = nullptr;
        properties = nullptr;
        subNetworkSet = nullptr;
    }

    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        candidates = new DVector();
        for (int i = 0; i < subNetworkSet->getCount(); ++i) {
            const ISubNetworkPtr member = subNetworkSet->getSubNetwork(i);
            if (member->isFeatureSupported(feature)) candidates->addElement(DObjectPtr(member));
        }
        // When no member has the feature, the action ends with a null list before a box is shown.
        if (candidates->size() == 0)
            return completeWithValue(nullptr, choiceState(ResultState::kNotPermitted), nullptr, nullptr);
        // With one candidate there is nothing to ask, and without a GUI there is nobody to ask:
        // both take index 0 as if the player had chosen it. Three candidates and no GUI give the
        // first in set order.
        if (candidates->size() == 1 || BKLib::isGuiMissing()) return onSubNetworkSelected(kChosen, 0, nullptr, 0);
        lang::DArrayOfPtr<gui::Button> buttons(new lang::DArrayOf<gui::Button>(candidates->size()));
        // The buttons follow the order of candidates, so the index the box reports finds the
        // member again.
        for (int i = 0; i < candidates->size(); ++i) {
            const DStringPtr caption = static_cast<ISubNetwork*>(candidates->elementAt(i))->getType()->getName();
            buttons->setElementAt(i, new gui::Button(DStringPtr(u""), caption, nullptr));
        }
        // The box's user value is an int: the candidates stay here.
        BKLib::getGUI()->showSelectBox(BKLib::getProperty(BKLib::selectNetworkTitleKey), nullptr, DObjectPtr(buttons),
                                       true, BKLib::getProperty(BKLib::selectNetworkOkKey),
                                       BKLib::getProperty(BKLib::selectNetworkCancelKey),
                                       gui::SelectBoxDelegate::bind<&UserSelectAction::onSubNetworkSelected>(this), 0);
    }

    // The index counts within candidates, not within the set: if only members 0 and 2 have the
    // feature, index 1 means member 2.
    void onSubNetworkSelected(int32_t code, int32_t index, const lang::DbyteArrayPtr&, int32_t) {
        if (code != kChosen) return completeWithValue(nullptr, choiceState(ResultState::kCancelled), nullptr, nullptr);
        try {
            // Kept in a field because onSubNetworkLoggedIn needs the member once the login
            // reports.
            chosen = static_cast<ISubNetwork*>(candidates->elementAt(index));
            chosen->login(ValueObserver<IUserPtr>::bind<&UserSelectAction::onSubNetworkLoggedIn>(this),
                          ActionParams(false, false), nullptr);
        } catch (const lang::DExceptionBase& e) {
            // A framework fault in starting the login still completes the action, so the waiting
            // selection gets its answer; other exceptions pass through.
            if (!e.isFramework()) throw;
            completeWithValue(nullptr, choiceState(ResultState::kFailed), nullptr, nullptr);
        }
    }

    // A failed login hands on its own state with an empty list.
    void onSubNetworkLoggedIn(const IUserPtr&, const ResultStatePtr& state, void*, const ISubNetworkPtr&) {
        const DVectorPtr list(new DVector());
        ResultStatePtr outcome = state;
        if (state && state->isSuccess()) {
            try {
                list->addElement(DObjectPtr(chosen));
                properties->setString(DStringPtr(ExclusiveSubNetworkSet::kActiveTypeKey), chosen->getType()->getId());
                properties->save();
            } catch (const lang::DExceptionBase& e) {
                if (!e.isFramework()) throw;
                // The login succeeded but the choice could not be kept, so the selection reports
                // kFailed.
                outcome = choiceState(ResultState::kFailed);
            }
        }
        completeWithValue(list, outcome, nullptr, nullptr);
    }

private:
    // The select box's code of a made choice.
    static constexpr int32_t kChosen = 1;

    ExclusiveSubNetworkSetPtr subNetworkSet;
    PropertiesManagerPtr properties;
    ISubNetworkPtr chosen;
    int32_t feature;
    DVectorPtr candidates;
};

}  // namespace

ISubNetworkTypePtr ExclusiveSubNetworkSet::getActiveType() { return activeTypeIn(getPropertiesManager()); }

ISubNetworkPtr ExclusiveSubNetworkSet::getActiveSubNetwork() {
    const PropertiesManagerPtr properties = getPropertiesManager();
    if (const ISubNetworkTypePtr active = activeTypeIn(properties)) {
        for (int i = 0; i < getCount(); ++i) {
            const ISubNetworkPtr member = getSubNetwork(i);
            // Types are compared by identity, so this relies on findById giving the same object
            // that the member holds.
            if (member->getType().raw() == active.raw()) return member;
        }
        // The stored type belongs to no member, so the id is dropped for good; a sole member may
        // still be adopted below.
        properties->setObject(DStringPtr(kActiveTypeKey), nullptr);
        properties->save();
    }
    if (getCount() != 1) return nullptr;
    const ISubNetworkPtr only = getSubNetwork(0);
    // A sole member whose type has no id is still returned, just not remembered.
    if (const DStringPtr id = only->getType()->getId()) {
        properties->setString(DStringPtr(kActiveTypeKey), id);
        properties->save();
    }
    return only;
}

// Null, not an empty list, when nothing is active. The lookup may itself store or clear the id.
DVectorPtr ExclusiveSubNetworkSet::getSelectedSubNetworks() {
    const ISubNetworkPtr active = getActiveSubNetwork();
    return active ? memberList(active) : DVectorPtr();
}

void ExclusiveSubNetworkSet::selectSubNetworks(int32_t feature, const SelectionObserver& observer) {
    if (!observer.isSet()) return;
    // The active member answers whatever its login state or features; the feature only narrows the
    // player's choice.
    if (const ISubNetworkPtr active = getActiveSubNetwork())
        return observer.invoke(memberList(active), choiceState(ResultState::kSuccess), nullptr, nullptr);
    if (getCount() == 0)
        return observer.invoke(memberList(nullptr), choiceState(ResultState::kNotPermitted), nullptr, nullptr);
    for (int i = 0; i < getCount(); ++i) {
        const ISubNetworkPtr member = getSubNetwork(i);
        // The first logged-in member in set order answers, without being stored as the active one.
        if (member->isLoggedIn())
            return observer.invoke(memberList(member), choiceState(ResultState::kSuccess), nullptr, nullptr);
    }
    const ActionPtr action(new UserSelectAction(observer, this, getPropertiesManager(), feature));
    action->start(nullptr);
}

}  // namespace com::brightkeel::sdk::socialnetwork
