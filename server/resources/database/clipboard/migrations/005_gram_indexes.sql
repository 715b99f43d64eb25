-- Searches of common words and of short terms answer without reading every indexed text.
--
-- The full-text index is built again with five-grams beside its trigrams (tokenizer option
-- fivegrams): a query of five or more word characters then looks up a few rare tokens instead of
-- walking the long position lists of trigrams that nearly every text has. Index rows keep their
-- row numbers, so their owners stay as they are.
--
-- selection_substring indexes every code point and every pair of neighbouring code points of each
-- index row, ASCII letters lowered, under the index row's own number, with no positions and no copy
-- of the text. A term of one or two code points is a substring of a row exactly when the row has
-- that token; a longer short term is looked for only in the rows that have all its pairs. The
-- program adds a row beside every index row it inserts and deletes it with that index row; the
-- triggers below do the same for keywords and deleted selections.

DROP TRIGGER IF EXISTS selection_ad;
DROP TRIGGER IF EXISTS selection_auk;

CREATE VIRTUAL TABLE selection_fts_new USING fts5(
    content,
    selection_id UNINDEXED,
    tokenize='fuzzy_trigram remove_diacritics 2 fivegrams 1'
);

INSERT INTO selection_fts_new (rowid, content, selection_id)
    SELECT rowid, content, selection_id FROM selection_fts;

DROP TABLE selection_fts;
ALTER TABLE selection_fts_new RENAME TO selection_fts;

CREATE VIRTUAL TABLE selection_substring USING fts5(
    content,
    tokenize='substring_gram',
    content='',
    contentless_delete=1,
    detail=none
);

INSERT INTO selection_substring (rowid, content) SELECT rowid, content FROM selection_fts;

-- Every index row of a selection has an owner naming it, so its substring rows are found by the
-- owners; an owner left by an index row deleted before names a row that is gone or replaced.
CREATE TRIGGER selection_ad AFTER DELETE ON selection BEGIN
    DELETE FROM selection_substring WHERE rowid IN (
        SELECT fts_rowid FROM selection_fts_owner WHERE selection_row = old.rowid);
    DELETE FROM selection_fts WHERE selection_id = old.id;
    DELETE FROM selection_fts_owner WHERE selection_row = old.rowid;
END;

CREATE TRIGGER selection_auk AFTER UPDATE OF keywords ON selection BEGIN
    DELETE FROM selection_substring WHERE rowid IN (
        SELECT rowid FROM selection_fts WHERE selection_id = old.id AND content = old.keywords);
    DELETE FROM selection_fts WHERE selection_id = old.id AND content = old.keywords;
    INSERT INTO selection_fts (selection_id, content) VALUES (new.id, new.keywords);
    INSERT OR REPLACE INTO selection_substring (rowid, content) VALUES (last_insert_rowid(), new.keywords);
    INSERT OR REPLACE INTO selection_fts_owner (fts_rowid, selection_row) VALUES (last_insert_rowid(), new.rowid);
END;
