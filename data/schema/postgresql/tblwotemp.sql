-- Scratch table of the handheld import (data/schema/tblwotemp.sql), for PostgreSQL.
CREATE TABLE tblWotemp (strname citext, strid citext, strno citext);
