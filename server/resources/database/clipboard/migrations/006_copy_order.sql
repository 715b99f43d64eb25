-- Entries recorded within one second keep the order they were copied in.
--
-- updated_at counts whole seconds, so it cannot tell apart copies made within the same second;
-- copy_order can: every recording of a selection (its insertion, or it being copied again, which
-- sets updated_at) gives it one more than the largest copy_order stored, through the triggers at
-- the end, and the page order takes it after updated_at. Rows stored before it are numbered in the
-- order of their updated_at, ties in the order they were inserted.

ALTER TABLE selection ADD COLUMN copy_order INTEGER NOT NULL DEFAULT 0;

UPDATE selection SET copy_order = numbered.n
    FROM (SELECT rowid AS selection_row, row_number() OVER (ORDER BY updated_at, rowid) AS n FROM selection) numbered
    WHERE numbered.selection_row = selection.rowid;

CREATE INDEX idx_selection_copy_order ON selection(copy_order);

DROP INDEX IF EXISTS idx_selection_pinned_updated;
CREATE INDEX idx_selection_pinned_updated ON selection(pinned_at DESC, updated_at DESC, copy_order DESC, id);

DROP INDEX IF EXISTS idx_selection_listed_kind;
CREATE INDEX idx_selection_listed_kind
    ON selection(kind, pinned_at DESC, updated_at DESC, copy_order DESC, id) WHERE preferred_offer_count > 0;

CREATE TRIGGER selection_ai_copy_order AFTER INSERT ON selection BEGIN
    UPDATE selection SET copy_order = (SELECT ifnull(max(copy_order), 0) + 1 FROM selection)
        WHERE rowid = new.rowid;
END;

CREATE TRIGGER selection_au_copy_order AFTER UPDATE OF updated_at ON selection BEGIN
    UPDATE selection SET copy_order = (SELECT ifnull(max(copy_order), 0) + 1 FROM selection)
        WHERE rowid = new.rowid;
END;
