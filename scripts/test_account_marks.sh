# The marks the test scripts put on the accounts and groups they make, so that whoever meets one
# knows what made it and scripts/remove_test_accounts.sh removes those alone. Sourced.
# The comment of the plain user scripts/as_a_plain_user.sh makes.
plain_user_comment="Plain user of the tests, made by scripts/as_a_plain_user.sh"
# The password of the groups the tests make, which have no comment, and of the accounts a test
# makes to look like another's, whose comment it may not set: a locked one, which no password
# given matches. The app's tests put it on theirs too (app/core/app_folders_test_support.h).
made_by_tests_password="!made-by-tavrolin-tests"
