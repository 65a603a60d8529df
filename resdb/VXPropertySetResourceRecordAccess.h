#pragma once

// Lets the property-set serializers see the database record behind a stream (a record answers
// cIVXPersistDBRecord), so that they size their input by the record, recognise the binary form from
// its first word and cut a rewritten record to what they wrote. The property-set factory installs it
// when it is made; start-up may install it earlier. Installing again changes nothing.
void VXInstallPropertySetRecordAccess();
