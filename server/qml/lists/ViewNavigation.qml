pragma Singleton
import QtQuick

// Where the launcher's keyboard moves reach the current view. A view answers a move itself when
// it has a function of that name (moveUp, movePageDown, moveLast, ...); a view that only holds a
// list or a grid names it as its `navigationTarget` instead, so every move of the lists and grids
// reaches it, those added later too, without a forwarding function per move in every view.
QtObject {
    // The item whose function `name` answers for `view`: the view itself or the first of its
    // targets that has one; null when none has. A few steps at most, so a view naming itself
    // ends the walk.
    function target(view, name) {
        let item = view;
        for (let step = 0; item && step < 4; ++step) {
            if (typeof item[name] === "function")
                return item;
            item = item.navigationTarget;
        }
        return null;
    }

    function offers(view, name) {
        return target(view, name) !== null;
    }

    // What the move returns; false when nothing offers it.
    function run(view, name) {
        const item = target(view, name);
        return item ? item[name]() : false;
    }
}
