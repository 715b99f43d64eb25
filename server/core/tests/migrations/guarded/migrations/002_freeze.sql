CREATE TRIGGER no_more_migrations BEFORE INSERT ON schema_migrations
BEGIN
  SELECT RAISE(ABORT, 'schema is frozen');
END;
