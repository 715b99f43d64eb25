-- Leaves the seeded book without its author.
DELETE FROM authors WHERE id = 1;
