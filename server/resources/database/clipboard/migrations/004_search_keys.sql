-- A search reads what it filters and sorts on beside its index rows: every owner row also carries
-- its selection's pinned_at and updated_at (the page order but for the id, which is read only to
-- break ties), its kind and whether it is listed (an offer of the preferred type exists). The
-- search then reads the owners of its index rows from one small table and looks up selections
-- only for its page.
--
-- The triggers below keep the copies right: an owner takes its selection's values when it is
-- added, and every owner of a selection follows a change of them. An owner that names no
-- selection is never listed.

ALTER TABLE selection_fts_owner ADD COLUMN pinned_at INTEGER;
ALTER TABLE selection_fts_owner ADD COLUMN updated_at INTEGER;
ALTER TABLE selection_fts_owner ADD COLUMN kind INTEGER;
ALTER TABLE selection_fts_owner ADD COLUMN listed INTEGER NOT NULL DEFAULT 0;

UPDATE selection_fts_owner SET pinned_at = s.pinned_at, updated_at = s.updated_at, kind = s.kind,
    listed = s.preferred_offer_count > 0
    FROM selection s WHERE s.rowid = selection_fts_owner.selection_row;

CREATE TRIGGER selection_fts_owner_ai AFTER INSERT ON selection_fts_owner BEGIN
    UPDATE selection_fts_owner SET pinned_at = s.pinned_at, updated_at = s.updated_at, kind = s.kind,
        listed = s.preferred_offer_count > 0
        FROM selection s WHERE s.rowid = new.selection_row AND selection_fts_owner.fts_rowid = new.fts_rowid;
END;

-- preferred_offer_count changes with every offer; the owners change only when listed flips. The
-- values are read from the row as it is now, not from NEW: the trigger that recounts offers after
-- a change of id or preferred type updates the row again while this one may still be pending.
CREATE TRIGGER selection_au_search_keys AFTER UPDATE OF pinned_at, updated_at, kind, preferred_offer_count ON selection
    WHEN new.pinned_at IS NOT old.pinned_at OR new.updated_at IS NOT old.updated_at OR new.kind IS NOT old.kind
        OR (new.preferred_offer_count > 0) IS NOT (old.preferred_offer_count > 0)
BEGIN
    UPDATE selection_fts_owner SET pinned_at = s.pinned_at, updated_at = s.updated_at, kind = s.kind,
        listed = s.preferred_offer_count > 0
        FROM selection s WHERE s.rowid = new.rowid AND selection_fts_owner.selection_row = new.rowid;
END;
