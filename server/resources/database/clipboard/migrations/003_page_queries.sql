-- What the history's page queries need to answer on a long history without reading all of it.
--
-- Pages are read off indexes in their own order: pinned first, then the most recently recorded,
-- the id breaking ties.
--
-- A selection is listed only while an offer of its preferred type exists; preferred_offer_count
-- keeps that number on the row (the triggers below), so a filter counts its matches off an index
-- instead of looking up an offer for each of them.
--
-- selection_fts_owner names the selection row of every index row, so the search goes from an
-- index row to its selection by number without reading the indexed text. The program adds an
-- owner with every index row it inserts; an owner whose index row is gone is replaced when
-- that index row number comes back, and goes with its selection. Selection row numbers stay as
-- they are: the file is never vacuumed.

CREATE INDEX IF NOT EXISTS idx_selection_pinned_updated ON selection(pinned_at DESC, updated_at DESC, id);

ALTER TABLE selection ADD COLUMN preferred_offer_count INTEGER NOT NULL DEFAULT 0;

UPDATE selection SET preferred_offer_count = (
    SELECT count(*) FROM data_offer o WHERE o.selection_id = selection.id AND o.mime_type = selection.preferred_mime_type);

CREATE INDEX IF NOT EXISTS idx_selection_listed_kind
    ON selection(kind, pinned_at DESC, updated_at DESC, id) WHERE preferred_offer_count > 0;

CREATE TRIGGER data_offer_ai AFTER INSERT ON data_offer BEGIN
    UPDATE selection SET preferred_offer_count = preferred_offer_count + 1
        WHERE id = new.selection_id AND preferred_mime_type = new.mime_type;
END;

CREATE TRIGGER data_offer_ad AFTER DELETE ON data_offer BEGIN
    UPDATE selection SET preferred_offer_count = preferred_offer_count - 1
        WHERE id = old.selection_id AND preferred_mime_type = old.mime_type;
END;

CREATE TRIGGER data_offer_au AFTER UPDATE OF selection_id, mime_type ON data_offer BEGIN
    UPDATE selection SET preferred_offer_count = (
        SELECT count(*) FROM data_offer o WHERE o.selection_id = selection.id AND o.mime_type = selection.preferred_mime_type)
        WHERE id IN (old.selection_id, new.selection_id);
END;

CREATE TRIGGER selection_aup AFTER UPDATE OF id, preferred_mime_type ON selection BEGIN
    UPDATE selection SET preferred_offer_count = (
        SELECT count(*) FROM data_offer o WHERE o.selection_id = new.id AND o.mime_type = new.preferred_mime_type)
        WHERE rowid = new.rowid;
END;

CREATE TABLE selection_fts_owner (
    fts_rowid INTEGER PRIMARY KEY,
    selection_row INTEGER -- NULL when the index row names no selection
);

INSERT INTO selection_fts_owner (fts_rowid, selection_row)
    SELECT f.rowid, s.rowid FROM selection_fts f JOIN selection s ON s.id = f.selection_id;

CREATE INDEX idx_selection_fts_owner_selection ON selection_fts_owner(selection_row);

DROP TRIGGER IF EXISTS selection_ad;
DROP TRIGGER IF EXISTS selection_auk;

CREATE TRIGGER selection_ad AFTER DELETE ON selection BEGIN
    DELETE FROM selection_fts WHERE selection_id = old.id;
    DELETE FROM selection_fts_owner WHERE selection_row = old.rowid;
END;

CREATE TRIGGER selection_auk AFTER UPDATE OF keywords ON selection BEGIN
    DELETE FROM selection_fts WHERE selection_id = old.id AND content = old.keywords;
    INSERT INTO selection_fts (selection_id, content) VALUES (new.id, new.keywords);
    INSERT OR REPLACE INTO selection_fts_owner (fts_rowid, selection_row) VALUES (last_insert_rowid(), new.rowid);
END;
